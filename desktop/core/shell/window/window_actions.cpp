// The window actions the page asks of the shell: title, decorations,
// showing, hiding, closing, maximizing, minimizing, the window manager's
// own drag, and the keyboard focus for the web view.
#include <gtk/gtk.h>

#include <utility>

#include "desktop/core/shell/module/gtk_shell.h"
#include "desktop/core/shell/window/operation_arguments.h"
#include "desktop/core/shell/window/operations.h"
#include "desktop/core/shell/window/shell_window.h"

namespace desktop::shell::operations {

Answer window_set_title(GtkShell&, const std::string&, ShellWindow& window, const nlohmann::json& args) {
  auto title = title_argument(args);
  if (!title) return answer_failure(std::move(title.error()));
  gtk_window_set_title(GTK_WINDOW(window.window), title->c_str());
  return answer_null();
}

Answer window_set_decorations(GtkShell&, const std::string&, ShellWindow& window,
                              const nlohmann::json& args) {
  auto decorations = decorations_argument(args);
  if (!decorations) return answer_failure(std::move(decorations.error()));
  gtk_window_set_decorated(GTK_WINDOW(window.window), *decorations ? TRUE : FALSE);
  return answer_null();
}

// A window whose page started again is shown already, where the user has
// it: it takes no focus it did not have.
Answer window_show(GtkShell&, const std::string&, ShellWindow& window, const nlohmann::json&) {
  const bool came_back = std::exchange(window.came_back, false);
  if (came_back && gtk_widget_get_visible(window.window)) return answer_null();
  gtk_widget_show(window.window);
  gtk_window_present(GTK_WINDOW(window.window));
  return answer_null();
}

Answer window_hide(GtkShell&, const std::string&, ShellWindow& window, const nlohmann::json&) {
  gtk_widget_hide(window.window);
  return answer_null();
}

// The page hears its answer first; then the window goes the way its close
// button takes it.
Answer window_close(GtkShell& shell, const std::string& label, ShellWindow&, const nlohmann::json&) {
  on_main_thread([&shell, label] { close_window(shell, label); });
  return answer_null();
}

Answer window_maximize(GtkShell&, const std::string&, ShellWindow& window, const nlohmann::json&) {
  if (window.came_back) return answer_null();  // as the user left it
  gtk_window_maximize(GTK_WINDOW(window.window));
  return answer_null();
}

Answer window_unmaximize(GtkShell&, const std::string&, ShellWindow& window, const nlohmann::json&) {
  gtk_window_unmaximize(GTK_WINDOW(window.window));
  return answer_null();
}

Answer window_toggle_maximize(GtkShell&, const std::string&, ShellWindow& window, const nlohmann::json&) {
  if (gtk_window_is_maximized(GTK_WINDOW(window.window))) {
    gtk_window_unmaximize(GTK_WINDOW(window.window));
  } else {
    gtk_window_maximize(GTK_WINDOW(window.window));
  }
  return answer_null();
}

Answer window_minimize(GtkShell&, const std::string&, ShellWindow& window, const nlohmann::json&) {
  gtk_window_iconify(GTK_WINDOW(window.window));
  return answer_null();
}

// The window manager moves the window while the main button stays down.
// Once the button is up there is nothing to follow: a move started then
// would hold on to the window until the next click, so none starts.
Answer window_start_dragging(GtkShell&, const std::string&, ShellWindow& window, const nlohmann::json&) {
  GtkWidget* widget = window.window;
  GdkWindow* own = gtk_widget_get_window(widget);
  if (!gtk_widget_get_visible(widget) || own == nullptr) {
    return answer_failure("shell: a hidden window cannot be dragged");
  }
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
  GdkDevice* pointer = seat == nullptr ? nullptr : gdk_seat_get_pointer(seat);
  if (pointer == nullptr) return answer_failure("shell: there is no pointer to drag the window with");
  GdkModifierType held = static_cast<GdkModifierType>(0);
  gdk_device_get_state(pointer, own, nullptr, &held);
  if ((held & GDK_BUTTON1_MASK) == 0) return answer_null();
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(GTK_WINDOW(widget), GDK_BUTTON_PRIMARY, x, y, gtk_get_current_event_time());
  return answer_null();
}

Answer webview_set_focus(GtkShell&, const std::string&, ShellWindow& window, const nlohmann::json&) {
  gtk_widget_grab_focus(GTK_WIDGET(window.view));
  return answer_null();
}

}  // namespace desktop::shell::operations
