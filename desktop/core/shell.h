#pragma once
// The web-view shell as the core sees it: windows with the system web view,
// events to a window's page, and the way out. The window module (the only
// code that touches GTK and WebKit, loaded by the window role alone) fills
// it; tests use a fake.
//
// Threads: every call may come from any thread; the shell carries work that
// needs the main thread there itself.

#include <string>
#include <string_view>

namespace desktop {

class Shell {
 public:
  virtual ~Shell() = default;

  // Sends `event` with its JSON payload to the page of the window `label`.
  virtual void emit(const std::string& label, std::string_view event, std::string payload_json) = 0;

  // Forgets the window's video child window, if it has one.
  virtual void forget_video_surface(const std::string& label) = 0;

  // Ends the process with `code` after the exit steps.
  virtual void exit(int code) = 0;
};

}  // namespace desktop
