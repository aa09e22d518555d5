#pragma once
// The module room (desktop/core/shell/module): the window module's one entry
// (shell_main.cpp), the shell object that holds the web context and every
// window (here), and the edge of every GLib callback (main_thread.cpp).
//
// The web-view shell on GTK 3 and WebKitGTK: one web context per process,
// the page served from the embedded files, windows with their web views, and
// the bridge's host side.
//
// Threads: GtkShell's own state is touched on the main thread only; the
// Shell methods that may come from other threads carry their work there
// (`on_main_thread`). No C++ exception leaves a GLib callback: each catches
// at its edge and a panic there ends the process with 101.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/windows/page_pictures.h"
#include "desktop/core/windows/page_place.h"
#include "desktop/core/windows/page_restarts.h"
#include "desktop/core/windows/page_watchdog.h"
#include "desktop/core/windows/shell.h"
#include "desktop/page/config/app_config.h"

namespace desktop {

struct App;
class Dispatcher;

namespace shell {

class WindowTheme;

struct ShellWindow {
  GtkWidget* window = nullptr;  // the toplevel
  WebKitWebView* view = nullptr;
  GtkWidget* overlay = nullptr;  // holds the view; the video child window goes over it
  WindowSpec made;               // what the window was made with, for a page started again
  PageRestarts restarts;         // after the view's web process ended (web_process_ends.cpp)
  GtkWidget* message = nullptr;  // over the hidden view once its page is given up
  bool closing = false;          // closed from outside, waiting for its page's log lines
  // The page started again in a window that was showing: until that page
  // shows the window, the window keeps the frame the user sees, and the
  // show takes no focus (web_process_ends.cpp).
  bool came_back = false;
  PagePlace place{};        // where its page stands, for a page started again (page_place.h)
  PagePictures pictures{};  // handed to its engine, and the suspects of its endings (page_pictures.h)
  // The page's answers to the core's pings (page_answers.cpp): a page that
  // stops answering has its web process ended.
  guint ping_timer = 0;
  PageWatchdog watchdog{};
  // The pause before the page starts again after an ending (web_process_ends.cpp).
  guint restart_timer = 0;
};

class GtkShell : public Shell {
 public:
  GtkShell(App& app, Dispatcher& dispatcher, const page::AppConfig& config);
  ~GtkShell() override;

  // Shell
  void emit(const std::string& label, std::string_view event, std::string payload_json) override;
  void forget_video_surface(const std::string& label) override;
  void exit(int code) override;
  plim::Result<void> make_window(const WindowSpec& wanted) override;
  bool has_window() override;
  plim::Result<std::string> engine_version() override;
  ScreenSize screen_size() override;  // screen_size.cpp
  // window_frames.cpp
  plim::Result<WindowMeasure> window_measure(const std::string& label) override;
  plim::Result<void> window_set_inner_size(const std::string& label, std::uint32_t width,
                                           std::uint32_t height) override;
  plim::Result<void> window_set_outer_position(const std::string& label, std::int32_t x,
                                               std::int32_t y) override;
  plim::Result<void> window_fullscreen_enter(const std::string& label) override;
  void window_fullscreen_leave(const std::string& label) override;
  plim::Result<void> window_drag(const std::string& label) override;
  // file_dialogs.cpp
  plim::Result<std::vector<std::string>> file_dialog(const DialogPlan& plan,
                                                     const std::string& owner) override;
  // video_surface.cpp
  plim::Result<std::string> video_make(const std::string& label, VideoRect rect) override;
  plim::Result<void> video_place(const std::string& label, VideoRect rect) override;
  plim::Result<void> video_drop(const std::string& label) override;

  // Main thread only.
  App& app() { return app_; }
  Dispatcher& dispatcher() { return dispatcher_; }
  const page::AppConfig& config() const { return config_; }
  WebKitWebContext* context() const { return context_; }
  const ShellWindow* window_of(WebKitWebView* view, std::string* label) const;
  ShellWindow* window_named(const std::string& label);
  WebKitWebView* any_view() const;
  std::vector<std::string> labels() const;
  bool automation() const { return automation_; }
  // The process's light or dark look (window_theme.cpp).
  WindowTheme& theme() { return *theme_; }

  // The window is gone: its records go, and with the last the program ends.
  void window_destroyed(const std::string& label);

 private:
  plim::Result<void> build_window(const WindowSpec& wanted);
  void finish(int code);

  App& app_;
  Dispatcher& dispatcher_;
  const page::AppConfig& config_;
  WebKitWebContext* context_ = nullptr;
  std::map<std::string, ShellWindow> windows_;
  std::string last_label_;
  bool automation_ = false;
  std::unique_ptr<WindowTheme> theme_;
  bool ever_had_window_ = false;
  bool finishing_ = false;
};

// Ends the web process of the window's view, through the web engine (which
// then reports the ending as asked for by the program).
void end_web_process(ShellWindow& window);

// Runs `work` on the main thread and returns at once.
void on_main_thread(std::function<void()> work);

// Runs a callback's body; a panic or other exception ends the process the
// way a main-thread panic does.
void guarded(const char* where, const std::function<void()>& body);

}  // namespace shell
}  // namespace desktop
