#include "desktop/core/shell/x11/x_connection_errors.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <gdk/gdkx.h>

#include <atomic>

#include "desktop/core/start/life_events.h"
#include "desktop/core/state/log_buffer.h"

namespace desktop::shell {
namespace {

std::atomic<::Display*> gdk_display{nullptr};
std::atomic<XIOErrorHandler> gdk_io_error_handler{nullptr};
std::atomic<App*> leaving_app{nullptr};

// Xlib marks the connection dead and every later call on it returns at once.
void go_on(::Display*, void*) {}

// GDK's handler ends the process; the window cannot live without its display.
int on_io_error(::Display* display) {
  XIOErrorHandler gdk = gdk_io_error_handler.load();
  if (display == gdk_display.load() && gdk != nullptr) {
    if (App* app = leaving_app.exchange(nullptr)) {
      process_log().line("x11: the connection to the display was lost, so the program ends");
      exit_steps(*app);
    }
    return gdk(display);
  }
  process_log().line("x11: a connection of the media library to the display was lost, so its video stops");
  return 0;
}

}  // namespace

void keep_library_x_failures_local(App& app) {
  leaving_app.store(&app);
  gdk_display.store(gdk_x11_display_get_xdisplay(gdk_display_get_default()));
  gdk_io_error_handler.store(XSetIOErrorHandler(on_io_error));
}

}  // namespace desktop::shell

// Every connection of the process opens here, GDK's and the media library's
// alike; GDK's never reaches its exit handler, since GDK's own I/O error
// handler ends the process first.
extern "C" __attribute__((visibility("default"))) Display* XOpenDisplay(const char* name) {
  using Open = Display* (*)(const char*);
  static const Open open = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "XOpenDisplay"));
  if (open == nullptr) return nullptr;
  Display* display = open(name);
  if (display != nullptr) XSetIOErrorExitHandler(display, desktop::shell::go_on, nullptr);
  return display;
}
