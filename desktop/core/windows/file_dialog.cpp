#include "desktop/core/windows/file_dialog.h"

#include <fmt/format.h>

#include "desktop/core/windows/shell.h"
#include "plim/utf8.h"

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

std::string quoted_path(const std::string& bytes) {
  std::string out = "\"";
  std::size_t at = 0;
  while (at < bytes.size()) {
    // The longest valid UTF-8 sequence starting here, if any.
    std::size_t length = 0;
    for (std::size_t n = 1; n <= 4 && at + n <= bytes.size(); ++n) {
      if (plim::is_valid_utf8(std::string_view(bytes).substr(at, n))) {
        length = n;
        break;
      }
    }
    if (length == 0) {
      out += fmt::format("\\x{:02X}", static_cast<unsigned char>(bytes[at]));
      ++at;
      continue;
    }
    const char c = bytes[at];
    if (length == 1) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
          if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
          } else {
            out += c;
          }
      }
    } else {
      out.append(bytes, at, length);
    }
    at += length;
  }
  return out + "\"";
}

plim::Result<std::vector<std::string>> chosen_texts(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (!plim::is_valid_utf8(path)) return plim::failure("the path chosen is not text: " + quoted_path(path));
  }
  return paths;
}

plim::Result<std::vector<std::string>> file_dialog(Shell& shell, const DialogRequest& request,
                                                   const std::string& window) {
  auto chosen = shell.file_dialog(dialog_plan(request), window);
  if (!chosen) return plim::failure(std::move(chosen.error()));
  return chosen_texts(*chosen);
}

}  // namespace desktop
