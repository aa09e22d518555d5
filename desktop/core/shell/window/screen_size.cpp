// The primary screen's size for panel_resolution: GDK's primary monitor (or
// its first) in device pixels, read on the main thread, where GDK lives.
#include <gtk/gtk.h>

#include <chrono>
#include <future>
#include <memory>

#include "desktop/core/shell/module/gtk_shell.h"

namespace desktop::shell {
namespace {

Shell::ScreenSize read_screen() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return {};
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return {};
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  const std::int64_t scale = gdk_monitor_get_scale_factor(monitor);
  return {area.width * scale, area.height * scale};
}

}  // namespace

Shell::ScreenSize GtkShell::screen_size() {
  if (g_main_context_is_owner(g_main_context_default())) return read_screen();
  auto read = std::make_shared<std::promise<ScreenSize>>();
  auto future = read->get_future();
  on_main_thread([read] { read->set_value(read_screen()); });
  // A main thread that is busy or gone leaves the answer at 0 x 0.
  if (future.wait_for(std::chrono::seconds(2)) != std::future_status::ready) return {};
  return future.get();
}

}  // namespace desktop::shell
