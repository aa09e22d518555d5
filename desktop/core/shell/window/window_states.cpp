// What the page asks of the window's state: all five states in one answer,
// and the scale factor.
#include <gtk/gtk.h>

#include "desktop/core/shell/module/gtk_shell.h"
#include "desktop/core/shell/window/operations.h"

namespace desktop::shell::operations {

// Visible is the program's own word (shown and not hidden again): a
// minimized window is still visible, as on every desktop. The other states
// are the window manager's, as GDK last heard them.
Answer window_states(GtkShell&, const std::string&, ShellWindow& window, const nlohmann::json&) {
  GtkWidget* widget = window.window;
  GdkWindow* own = gtk_widget_get_window(widget);
  const int state = own == nullptr ? 0 : static_cast<int>(gdk_window_get_state(own));
  const auto has = [state](GdkWindowState flag) { return (state & flag) != 0; };
  return answer_json({
      {"visible", gtk_widget_get_visible(widget) != FALSE},
      {"minimized", has(GDK_WINDOW_STATE_ICONIFIED)},
      {"maximized", has(GDK_WINDOW_STATE_MAXIMIZED)},
      {"fullscreen", has(GDK_WINDOW_STATE_FULLSCREEN)},
      {"focused", gtk_window_is_active(GTK_WINDOW(widget)) != FALSE},
  });
}

Answer window_scale_factor(GtkShell&, const std::string&, ShellWindow& window, const nlohmann::json&) {
  return answer_json(gtk_widget_get_scale_factor(window.window));
}

}  // namespace desktop::shell::operations
