#pragma once
// Handing a file, a folder or an address to the desktop: a folder is shown
// in the desktop's file manager, anything else goes to the program the desktop
// opens it with. The target reaches the desktop as a URI, never through a
// shell's command line.
//
// `process_open_work` runs on a blocking-pool thread and may run on several at
// once. It fails with "could not open {target}: {why}", the target as given;
// `why` is the system's text and " (os error N)", so that a missing path says
// "os error 2" as the page expects.

#include <string>
#include <string_view>

#include "plim/result.h"

namespace brisol {

// What the opener asks of the desktop, a seam for the tests. Each call fails
// with the error's text and " (os error N)".
class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;
  // Shows the item in the file manager (org.freedesktop.FileManager1.ShowItems).
  virtual plim::Result<void> show_item(const std::string& uri) = 0;
  // Opens the URI with the desktop's default handler for it.
  virtual plim::Result<void> launch_default(const std::string& uri) = 0;
};

// The session's desktop, through GIO and the session bus.
DesktopOpener& session_desktop();

// A path that exists is opened (a folder shown); a path that does not fails
// with the file system's error; an address (a scheme and a colon) goes to the
// handler the desktop has for its scheme.
plim::Result<void> process_open_work(std::string_view target, DesktopOpener& desktop);

}  // namespace brisol
