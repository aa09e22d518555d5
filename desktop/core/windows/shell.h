#pragma once
// The windows room (desktop/core/windows): the display-free model of a
// window that the window module (desktop/core/shell) fills: the Shell
// interface here, the window turn and notes, the frame, drag and copy, the
// file boxes, the video surfaces and the media players. Nothing here uses
// another room of the core.
//
// The web-view shell as the core sees it: windows with the system web view,
// events to a window's page, and the way out. The window module (the only
// code that touches GTK and WebKit, loaded by the window role alone) fills
// it; tests use a fake. Methods past the first three have answers for a
// shell without windows, so that a fake overrides only what it needs.
//
// Threads: every call may come from any thread; the shell carries work that
// needs the main thread there itself.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/core/windows/file_dialog.h"
#include "desktop/core/windows/window_frame.h"
#include "plim/result.h"

namespace desktop {

// A window to build: hidden until its page shows it, loading the embedded
// page, its label naming it to the shell and keying the core's records.
// The note and files it was made with stay with the window, so that a page
// started again in it asks for the same.
struct WindowSpec {
  std::string label;
  std::string title;
  std::string note;
  std::vector<std::string> files;
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Sends `event` with its JSON payload to the page of the window `label`.
  virtual void emit(const std::string& label, std::string_view event, std::string payload_json) = 0;

  // Forgets the window's video child window, if it has one.
  virtual void forget_video_surface(const std::string& label) = 0;

  // Ends the process with `code` after the exit steps.
  virtual void exit(int code) = 0;

  // Builds the window on the main thread and waits until it stands (or
  // failed). Called from the window-turn thread, never the main thread.
  virtual plim::Result<void> make_window(const WindowSpec&) {
    return plim::failure("this shell makes no windows");
  }

  // Whether the application has a window already.
  virtual bool has_window() { return false; }

  // The web engine's version text.
  virtual plim::Result<std::string> engine_version() { return plim::failure("this shell has no web engine"); }

  // The primary screen's size in device pixels, read on the main thread
  // (the caller waits); 0 x 0 when the display will not say.
  struct ScreenSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
  };
  virtual ScreenSize screen_size() { return {}; }

  // The window's video child window, on the main thread (the video surface
  // commands): make one at a rectangle of the client area in physical
  // pixels, answering its handle as decimal text; move, show or hide it;
  // drop it. Place and drop do nothing for a window without one.
  struct VideoRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
  };
  virtual plim::Result<std::string> video_make(const std::string&, VideoRect) {
    return plim::failure("this shell makes no video child windows");
  }
  virtual plim::Result<void> video_place(const std::string&, VideoRect) { return {}; }
  virtual plim::Result<void> video_drop(const std::string&) { return {}; }

  // The borderless-window operations on the window `label`, on the main
  // thread (the window commands run there), in physical pixels. A window
  // the shell does not know fails with the shell's text.
  virtual plim::Result<WindowMeasure> window_measure(const std::string&) {
    return plim::failure("this shell has no windows to measure");
  }
  virtual plim::Result<void> window_set_inner_size(const std::string&, std::uint32_t, std::uint32_t) {
    return plim::failure("this shell has no windows to size");
  }
  virtual plim::Result<void> window_set_outer_position(const std::string&, std::int32_t, std::int32_t) {
    return plim::failure("this shell has no windows to move");
  }
  virtual plim::Result<void> window_fullscreen_enter(const std::string&) {
    return plim::failure("this shell has no windows to fill the screen with");
  }
  // Hands the change to the main thread and returns at once; a hidden window
  // stays hidden. Failures there are dropped.
  virtual void window_fullscreen_leave(const std::string&) {}
  // Moves the window with the mouse until the left button is let go.
  virtual plim::Result<void> window_drag(const std::string&) {
    return plim::failure("this shell has no windows to drag");
  }

  // Shows the system's file box for `plan` with the window `owner` (empty:
  // none) as its owner when that window is visible and not minimised, and
  // waits, off the main thread, until it closes. Answers the chosen paths
  // as the system gives them, in its order; none when cancelled.
  virtual plim::Result<std::vector<std::string>> file_dialog(const DialogPlan&, const std::string&) {
    return plim::failure("this shell shows no file boxes");
  }
};

}  // namespace desktop
