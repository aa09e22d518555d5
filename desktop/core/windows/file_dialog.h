#pragma once
// The system's open and save boxes as the dialog commands see them: the
// request a command fills, the box it becomes (which box, where it opens,
// its one filter), and the texts answered for what the user chose. The
// window module shows the box behind the Shell; everything here is free of
// any display.
//
// Threads: `file_dialog` runs on a blocking-pool thread and blocks there
// until the box closes; the box itself runs on the main thread.

#include <optional>
#include <string>
#include <vector>

#include "plim/result.h"

namespace desktop {

class Shell;

struct DialogRequest {
  std::string start;  // the folder the box opens in; empty: the system's choice
  std::string name;   // the file name the save box suggests
  std::string kind;   // the filter's kind of file, shown in its name
  std::vector<std::string> extensions;  // without a dot
  bool save = false;
  bool folder = false;    // the open box chooses folders
  bool either = false;    // a file or a folder: no filter, the box chooses files
  bool multiple = false;  // several choices
};

enum class DialogBox { OpenFile, OpenFiles, OpenFolder, OpenFolders, Save };

struct DialogFilter {
  std::string name;                   // "Pictures (*.jpg;*.png)"
  std::vector<std::string> extensions;  // as asked
  // The shell's patterns for them: letters match either case, the way the
  // system's own boxes match extensions, and pattern characters match only
  // themselves.
  std::vector<std::string> patterns;
};

struct DialogPlan {
  DialogBox box = DialogBox::OpenFile;
  std::string start;
  std::string name;
  std::optional<DialogFilter> filter;
  bool operator==(const DialogPlan&) const = default;
};

inline bool operator==(const DialogFilter& a, const DialogFilter& b) {
  return a.name == b.name && a.extensions == b.extensions && a.patterns == b.patterns;
}

DialogPlan dialog_plan(const DialogRequest& request);

// "*.JPG" and "*.jpg" alike: "*.[jJ][pP][gG]".
std::string extension_pattern(const std::string& extension);

// Shows the box for `request`, owned by the window `window` (empty: none),
// and answers the chosen paths; none when the user cancelled.
plim::Result<std::vector<std::string>> file_dialog(Shell& shell, const DialogRequest& request,
                                                   const std::string& window);

}  // namespace desktop
