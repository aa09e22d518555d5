#include "desktop/core/state/held_files.h"

#include <fmt/format.h>

#include "brisol/replace_file.h"

namespace desktop {

void exit_files_hold(ExitFiles& held, const std::string& path, std::string text) {
  std::lock_guard guard(held.lock);
  if (text.empty()) {
    held.texts.erase(path);
  } else {
    held.texts.insert_or_assign(path, std::move(text));
  }
}

void write_exit_files(ExitFiles& held, std::FILE* errors) {
  std::lock_guard guard(held.lock);
  auto texts = std::move(held.texts);
  held.texts.clear();
  for (const auto& [path, text] : texts) {
    auto written = brisol::replace_file(path, text);
    if (!written) {
      fmt::print(errors, "could not write a file on the way out: {}\n", written.error());
      std::fflush(errors);
    }
  }
}

void hold_open_files(OpenFiles& held, const std::string& label, std::vector<std::string> paths) {
  if (paths.empty()) return;
  std::lock_guard guard(held.lock);
  held.files.insert_or_assign(label, std::move(paths));
}

std::vector<std::string> take_open_files(OpenFiles& held, const std::string& label) {
  std::lock_guard guard(held.lock);
  auto found = held.files.find(label);
  if (found == held.files.end()) return {};
  auto paths = std::move(found->second);
  held.files.erase(found);
  return paths;
}

}  // namespace desktop
