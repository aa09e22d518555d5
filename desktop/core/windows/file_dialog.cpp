#include "desktop/core/windows/file_dialog.h"

#include <fmt/format.h>

#include "desktop/core/windows/shell.h"

namespace desktop {

std::string extension_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    if (lower || upper) {
      const char other = static_cast<char>(lower ? c - 'a' + 'A' : c - 'A' + 'a');
      pattern += '[';
      pattern += lower ? other : c;
      pattern += lower ? c : other;
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      pattern += '\\';
      pattern += c;
    } else {
      pattern += c;
    }
  }
  return pattern;
}

DialogPlan dialog_plan(const DialogRequest& request) {
  DialogPlan plan;
  if (request.save) {
    plan.box = DialogBox::Save;
  } else if (request.folder && !request.either) {
    plan.box = request.multiple ? DialogBox::OpenFolders : DialogBox::OpenFolder;
  } else {
    plan.box = request.multiple ? DialogBox::OpenFiles : DialogBox::OpenFile;
  }
  // "/" is this system's one separator: the starting folder goes as given.
  plan.start = request.start;
  plan.name = request.name;
  if (!request.folder && !request.either && !request.extensions.empty()) {
    DialogFilter filter;
    std::string shown;
    for (const std::string& extension : request.extensions) {
      if (!shown.empty()) shown += ';';
      shown += "*." + extension;
      filter.patterns.push_back(extension_pattern(extension));
    }
    filter.name = fmt::format("{} ({})", request.kind, shown);
    filter.extensions = request.extensions;
    plan.filter = std::move(filter);
  }
  return plan;
}

plim::Result<std::vector<std::string>> file_dialog(Shell& shell, const DialogRequest& request,
                                                   const std::string& window) {
  // The paths as the file system names them, UTF-8 or not: the answer's JSON
  // carries a byte that is not UTF-8 as its escape (plim/byte_escapes.h).
  return shell.file_dialog(dialog_plan(request), window);
}

}  // namespace desktop
