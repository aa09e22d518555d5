// The monitors and the cursor as the page places windows by them: GDK's
// logical geometry times the scale, so that the page's division by the
// scale gives css pixels back.
#include <gtk/gtk.h>

#include "desktop/core/shell/module/gtk_shell.h"
#include "desktop/core/shell/window/monitor_answers.h"
#include "desktop/core/shell/window/operations.h"

namespace desktop::shell::operations {
namespace {

Answer monitor_answer(GdkMonitor* monitor) {
  if (monitor == nullptr) return answer_null();
  GdkRectangle geometry{};
  GdkRectangle work{};
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  return answer_json(monitor_json({geometry.x, geometry.y, geometry.width, geometry.height},
                                  {work.x, work.y, work.width, work.height},
                                  gdk_monitor_get_scale_factor(monitor)));
}

}  // namespace

// The monitor the window is on; a window not yet shown is on the monitor
// where it will show, so it is realized (made, not mapped) to be asked.
Answer window_current_monitor(GtkShell&, const std::string&, ShellWindow& window, const nlohmann::json&) {
  gtk_widget_realize(window.window);
  GdkWindow* own = gtk_widget_get_window(window.window);
  GdkDisplay* display = gtk_widget_get_display(window.window);
  if (own == nullptr || display == nullptr || gdk_display_get_n_monitors(display) == 0) return answer_null();
  return monitor_answer(gdk_display_get_monitor_at_window(display, own));
}

// The primary monitor, else the first: an X server may name no primary.
Answer window_primary_monitor(GtkShell&, const std::string&, ShellWindow& window, const nlohmann::json&) {
  GdkDisplay* display = gtk_widget_get_display(window.window);
  if (display == nullptr) return answer_null();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  return monitor_answer(monitor);
}

Answer window_cursor_position(GtkShell&, const std::string&, ShellWindow& window, const nlohmann::json&) {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window.window));
  GdkDevice* pointer = seat == nullptr ? nullptr : gdk_seat_get_pointer(seat);
  if (pointer == nullptr) return answer_failure("shell: there is no pointer to say where the cursor is");
  // The whole-pixel reading truncates the logical position, which at scale 2
  // loses the screen's odd pixels; the fractional one keeps them.
  double x = 0;
  double y = 0;
  gdk_device_get_position_double(pointer, nullptr, &x, &y);
  return answer_json(point_json(x, y, gtk_widget_get_scale_factor(window.window)));
}

}  // namespace desktop::shell::operations
