#include "desktop/core/shell/web/exposed_repaint.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace desktop::shell::exposed_repaint {
namespace {

struct Watch {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;  // a weak pointer: the view goes with the window
  guint pending = 0;              // the idle source of a repaint asked for
};

// One step of a colour channel, down from the light half and up from the dark.
double nudged(double channel) { return channel >= 0.5 ? channel - 1.0 / 255.0 : channel + 1.0 / 255.0; }

gboolean repaint(gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  watch->pending = 0;
  if (watch->view == nullptr) return G_SOURCE_REMOVE;
  GdkRGBA color{};
  webkit_web_view_get_background_color(watch->view, &color);
  GdkRGBA other = color;
  other.blue = nudged(color.blue);
  webkit_web_view_set_background_color(watch->view, &other);
  webkit_web_view_set_background_color(watch->view, &color);
  return G_SOURCE_REMOVE;
}

// Sees every X event before GDK does, and passes each on.
GdkFilterReturn on_x_event(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  const auto* event = static_cast<const XEvent*>(native);
  if (event->type != Expose || event->xexpose.count != 0 || watch->pending != 0) return GDK_FILTER_CONTINUE;
  GdkWindow* toplevel = gtk_widget_get_window(watch->window);
  if (toplevel == nullptr) return GDK_FILTER_CONTINUE;
  GdkWindow* exposed =
      gdk_x11_window_lookup_for_display(gdk_window_get_display(toplevel), event->xexpose.window);
  if (exposed == nullptr || gdk_window_get_toplevel(exposed) != toplevel) return GDK_FILTER_CONTINUE;
  watch->pending = g_idle_add(repaint, watch);
  return GDK_FILTER_CONTINUE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  gdk_window_remove_filter(nullptr, on_x_event, watch);
  if (watch->pending != 0) g_source_remove(watch->pending);
  if (watch->view != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(watch->view), reinterpret_cast<gpointer*>(&watch->view));
  }
  delete watch;
}

}  // namespace

void repaint_when_exposed(GtkWidget* window, WebKitWebView* view) {
  auto* watch = new Watch{window, view, 0};
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&watch->view));
  // Every window's events: the view's own X window takes the exposes once a
  // video child window has made it native.
  gdk_window_add_filter(nullptr, on_x_event, watch);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), watch);
}

}  // namespace desktop::shell::exposed_repaint
