#include "desktop/core/shell/window/window_events.h"

#include <gtk/gtk.h>

#include <nlohmann/json.hpp>

#include "desktop/core/shell/module/gtk_shell.h"
#include "desktop/core/windows/video_surfaces.h"
#include "plim/json_text.h"

namespace desktop::shell {
namespace {

struct WindowWatch {
  GtkShell* shell;
  std::string label;
  int width = -1;  // the inner size last sent, physical pixels
  int height = -1;
};

void on_size_allocate(GtkWidget* widget, GdkRectangle* allocation, gpointer data) {
  auto& watch = *static_cast<WindowWatch*>(data);
  guarded("resized", [&] {
    const int scale = gtk_widget_get_scale_factor(widget);
    const int width = allocation->width * scale;
    const int height = allocation->height * scale;
    if (width == watch.width && height == watch.height) return;
    watch.width = width;
    watch.height = height;
    watch.shell->emit(watch.label, "window:resized",
                      nlohmann::json{{"width", width}, {"height", height}}.dump());
  });
}

void on_active_changed(GObject* window, GParamSpec*, gpointer data) {
  auto& watch = *static_cast<WindowWatch*>(data);
  guarded("focus", [&] {
    const bool focused = gtk_window_is_active(GTK_WINDOW(window)) != FALSE;
    watch.shell->emit(watch.label, "window:focus", nlohmann::json{{"focused", focused}}.dump());
  });
}

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

// A drag of files from another program: the shell's to take.
bool is_file_drag(GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context) != nullptr) return false;
  for (GList* target = gdk_drag_context_list_targets(context); target != nullptr; target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list()) return true;
  }
  return false;
}

// The web view's own drop handling runs after these (it connects after),
// so a file drag stops here and never reaches it.
gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!is_file_drag(context)) return FALSE;
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer) {
  if (is_file_drag(context)) g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!is_file_drag(context)) return FALSE;
  gtk_drag_get_data(widget, context, uri_list(), time);
  return TRUE;
}

void on_drag_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                  guint time, gpointer data) {
  if (!is_file_drag(context)) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  auto& watch = *static_cast<WindowWatch*>(data);
  guarded("drop", [&] {
    gint length = 0;
    const guchar* bytes = gtk_selection_data_get_data_with_length(selection, &length);
    std::vector<std::string> paths;
    if (bytes != nullptr && length > 0) {
      paths = paths_from_uri_list(
          std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)));
    }
    gtk_drag_finish(context, paths.empty() ? FALSE : TRUE, FALSE, time);
    // Other addresses are no files: a drop of none of them says nothing.
    if (!paths.empty())
      watch.shell->emit(watch.label, "window:drop", plim::json_dump(nlohmann::json{{"paths", paths}}));
  });
}

}  // namespace

void watch_window_events(GtkShell& shell, const std::string& label, GtkWidget* window, WebKitWebView* view) {
  auto* watch = new WindowWatch{&shell, label};
  g_object_set_data_full(G_OBJECT(window), "vamu-window-watch", watch,
                         [](gpointer data) { delete static_cast<WindowWatch*>(data); });
  g_signal_connect(window, "size-allocate", G_CALLBACK(on_size_allocate), watch);
  g_signal_connect(window, "notify::is-active", G_CALLBACK(on_active_changed), watch);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data), watch);
}

}  // namespace desktop::shell
