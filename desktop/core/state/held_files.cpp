/*
 * Keeps two stores, each under its own lock: texts to write at exit, and file lists waiting for
 * their window. Taking from either empties what was taken, so nothing is handed out twice.
 */
#include "desktop/core/state/held_files.h"

#include <fmt/format.h>

#include "brisol/replace_file.h"
#include "desktop/core/state/held_changes.h"

namespace desktop {

void exit_files_hold(ExitFiles& held, const std::string& path, std::string text,
                     std::optional<std::string> base) {
  std::lock_guard guard(held.lock);
  if (text.empty()) {
    held.texts.erase(path);
    held.bases.erase(path);
    return;
  }
  held.texts.insert_or_assign(path, std::move(text));
  if (base) {
    held.bases.insert_or_assign(path, std::move(*base));
  } else {
    // A base left from an earlier hold would have the new text merged against it instead of
    // written whole.
    held.bases.erase(path);
  }
}

void write_exit_files(ExitFiles& held, std::FILE* errors) {
  // Held through the writing too, so a hold made meanwhile waits and is not part of this round.
  std::lock_guard guard(held.lock);
  auto texts = std::move(held.texts);
  auto bases = std::move(held.bases);
  // A moved-from map has no promised content; clearing makes it surely empty.
  held.texts.clear();
  held.bases.clear();
  for (const auto& [path, text] : texts) {
    const auto base = bases.find(path);
    auto written =
        base == bases.end() ? brisol::replace_file(path, text) : write_held_changes(path, base->second, text);
    if (!written) {
      fmt::print(errors, "could not write a file on the way out: {}\n", written.error());
      std::fflush(errors);
    }
  }
}

void hold_open_files(OpenFiles& held, const std::string& label, std::vector<std::string> paths) {
  // An earlier list under the label stays in place.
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
