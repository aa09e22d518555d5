#include "desktop/core/shell/video/video_surface.h"

#include <X11/Xlib.h>
#include <fmt/format.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "desktop/core/shell/module/gtk_shell.h"
#include "desktop/core/start/life_events.h"
#include "desktop/core/state/app.h"
#include "desktop/core/windows/players.h"
#include "desktop/core/windows/video_surfaces.h"

namespace desktop::shell {
namespace {

struct Surface {
  GtkShell* shell = nullptr;
  GtkWidget* overlay = nullptr;
  GtkWidget* area = nullptr;  // the surface: an overlay child with a native window
  ::Display* display = nullptr;
  ::Window inner = 0;   // where the library draws; the handle the page gets
  GdkRectangle rect{};  // in the overlay, logical pixels
  int scale = 1;
  gulong position_handler = 0;
  ClickSequencer clicks{400, 5};
  bool carries_files = false;  // the drag now over the surface offers files
};

// Main thread only.
std::map<std::string, std::unique_ptr<Surface>>& surfaces() {
  static std::map<std::string, std::unique_ptr<Surface>> all;
  return all;
}

// Inner windows taken out of closed surfaces while a player may still draw
// in them (main thread only).
struct Retired {
  ::Display* display;
  ::Window window;
};
std::vector<Retired>& retired() {
  static std::vector<Retired> all;
  return all;
}

// GDK's X error handler, as it was before any player ran.
std::atomic<XErrorHandler> gdk_error_handler{nullptr};

std::string x_error_text(::Display* display, int code) {
  char text[256] = {};
  XGetErrorText(display, code, text, sizeof text);
  const std::string message = text;
  return message.empty() ? fmt::format("0x{:08X}", code) : fmt::format("{} (0x{:08X})", message, code);
}

void release_retired() {
  if (players_alive() > 0) return;
  for (const Retired& r : retired()) XDestroyWindow(r.display, r.window);
  if (!retired().empty()) XFlush(retired().front().display);
  retired().clear();
}

// The library's video output sets the process's X error handler to none when
// it closes, after which any X error ends the process, GDK's expected ones
// included: GDK's handler goes back at once.
void after_player_destroyed() {
  if (XErrorHandler handler = gdk_error_handler.load()) XSetErrorHandler(handler);
  on_main_thread(release_retired);
}

void emit(Surface& s, std::string_view event, std::string payload) {
  auto label = video_surfaces_label(video_surfaces(), s.inner);
  if (!label) return;  // a dropped surface sends nothing
  s.shell->emit(*label, event, std::move(payload));
}

void emit_mouse(Surface& s, std::string_view kind, double x, double y) {
  emit(s, "video-mouse", video_mouse_json(kind, video_coordinate(x, s.scale), video_coordinate(y, s.scale)));
}

gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& s = *static_cast<Surface*>(data);
  // GTK reports a second and third press again as double and triple; the
  // sequencer tells a double click itself, from the plain presses.
  if (event->type != GDK_BUTTON_PRESS) return TRUE;
  if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
  guarded("video surface", [&] {
    const std::int32_t x = video_coordinate(event->x, s.scale);
    const std::int32_t y = video_coordinate(event->y, s.scale);
    emit(s, "video-mouse", video_mouse_json(s.clicks.press(event->time, x, y), x, y));
  });
  return TRUE;
}

gboolean on_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
  guarded("video surface", [&] { emit_mouse(*static_cast<Surface*>(data), "up", event->x, event->y); });
  return TRUE;
}

gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  guarded("video surface", [&] { emit_mouse(*static_cast<Surface*>(data), "move", event->x, event->y); });
  return TRUE;
}

gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  return TRUE;
}

constexpr int x_limit_pixels = 32767;

void on_size_allocate(GtkWidget*, GdkRectangle* allocation, gpointer data) {
  auto& s = *static_cast<Surface*>(data);
  const auto side = [&](int logical) {
    return static_cast<unsigned>(std::clamp(logical * s.scale, 1, x_limit_pixels));
  };
  XResizeWindow(s.display, s.inner, side(allocation->width), side(allocation->height));
}

gboolean on_child_position(GtkOverlay*, GtkWidget* widget, GdkRectangle* allocation, gpointer data) {
  auto& s = *static_cast<Surface*>(data);
  if (widget != s.area) return FALSE;
  *allocation = s.rect;
  return TRUE;
}

// Drops: only a drag that offers a file list is taken, as a copy.
gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto& s = *static_cast<Surface*>(data);
  s.carries_files = gtk_drag_dest_find_target(widget, context, nullptr) != GDK_NONE;
  gdk_drag_status(context, s.carries_files ? GDK_ACTION_COPY : static_cast<GdkDragAction>(0), time);
  return TRUE;
}

void on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
  static_cast<Surface*>(data)->carries_files = false;
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  static_cast<Surface*>(data)->carries_files = false;
  const GdkAtom target = gtk_drag_dest_find_target(widget, context, nullptr);
  if (target == GDK_NONE) {
    gtk_drag_finish(context, FALSE, FALSE, time);
    return TRUE;
  }
  gtk_drag_get_data(widget, context, target, time);
  return TRUE;
}

void on_drag_data(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                  guint time, gpointer data) {
  auto& s = *static_cast<Surface*>(data);
  guarded("video surface", [&] {
    gint length = 0;
    const guchar* bytes = gtk_selection_data_get_data_with_length(selection, &length);
    if (bytes == nullptr || length < 0) {
      gtk_drag_finish(context, FALSE, FALSE, time);
      return;
    }
    const auto paths = paths_from_uri_list(
        std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)));
    gtk_drag_finish(context, TRUE, FALSE, time);
    emit(s, "video-drop", video_drop_json(paths));
  });
}

// The surface goes: its inner window is destroyed now, or kept outside the
// window while a player may still draw in it; then the widget goes. The
// window around it may be gone already (its X windows with it), so the X
// calls are trapped.
void remove_surface(std::unique_ptr<Surface> s) {
  GdkDisplay* gdk_display = gdk_x11_lookup_xdisplay(s->display);
  if (gdk_display != nullptr) gdk_x11_display_error_trap_push(gdk_display);
  if (players_alive() > 0) {
    XUnmapWindow(s->display, s->inner);
    XReparentWindow(s->display, s->inner, DefaultRootWindow(s->display), 0, 0);
    retired().push_back({s->display, s->inner});
  } else {
    XDestroyWindow(s->display, s->inner);
  }
  XFlush(s->display);
  if (gdk_display != nullptr) gdk_x11_display_error_trap_pop_ignored(gdk_display);
  if (s->overlay != nullptr) {
    g_signal_handler_disconnect(s->overlay, s->position_handler);
    g_object_remove_weak_pointer(G_OBJECT(s->overlay), reinterpret_cast<gpointer*>(&s->overlay));
  }
  if (s->area != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(s->area), reinterpret_cast<gpointer*>(&s->area));
    gtk_drag_dest_unset(s->area);
    gtk_widget_destroy(s->area);
  }
}

// X takes sizes and positions of 16 bits; a page's rectangle is kept to them.
constexpr int x_limit = 32767;

void set_rect(Surface& s, Shell::VideoRect rect) {
  const auto at = [&](std::int32_t v) { return std::clamp(v / s.scale, -x_limit, x_limit); };
  const auto side = [&](std::int32_t v) { return std::clamp(v / s.scale, 1, x_limit); };
  s.rect = GdkRectangle{at(rect.x), at(rect.y), side(rect.width), side(rect.height)};
}

}  // namespace

void keep_x_error_handler() {
  XErrorHandler current = XSetErrorHandler(nullptr);
  XSetErrorHandler(current);
  gdk_error_handler.store(current);
  set_player_destroyed_hook(after_player_destroyed);
}

plim::Result<std::string> make_video_surface(GtkShell& shell, const std::string& label,
                                             Shell::VideoRect rect) {
  // A window never has two surfaces.
  if (auto dropped = drop_video_surface(shell, label); !dropped) return plim::failure(dropped.error());
  ShellWindow* window = shell.window_named(label);
  if (window == nullptr || window->overlay == nullptr)
    return plim::failure("shell: the calling window is gone");

  auto s = std::make_unique<Surface>();
  s->shell = &shell;
  s->overlay = window->overlay;
  s->scale = std::max(1, gtk_widget_get_scale_factor(window->window));
  set_rect(*s, rect);
  s->area = gtk_drawing_area_new();
  gtk_widget_add_events(s->area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  gtk_widget_set_can_focus(s->area, FALSE);
  gint double_time = 400;
  gint double_distance = 5;
  g_object_get(gtk_widget_get_settings(s->area), "gtk-double-click-time", &double_time,
               "gtk-double-click-distance", &double_distance, nullptr);
  s->clicks = ClickSequencer(static_cast<std::uint32_t>(std::max(0, double_time)), double_distance);
  s->position_handler =
      g_signal_connect(s->overlay, "get-child-position", G_CALLBACK(on_child_position), s.get());
  gtk_overlay_add_overlay(GTK_OVERLAY(s->overlay), s->area);
  gtk_widget_show(s->area);
  gtk_widget_realize(s->area);
  GdkWindow* own = gtk_widget_get_window(s->area);
  if (own == nullptr || !gdk_window_ensure_native(own)) {
    g_signal_handler_disconnect(s->overlay, s->position_handler);
    gtk_widget_destroy(s->area);
    return plim::failure("window: the video child window could not have a window of its own");
  }
  GdkDisplay* gdk_display = gdk_window_get_display(own);
  s->display = gdk_x11_display_get_xdisplay(gdk_display);
  gdk_x11_display_error_trap_push(gdk_display);
  const int screen = DefaultScreen(s->display);
  s->inner = XCreateSimpleWindow(s->display, gdk_x11_window_get_xid(own), 0, 0,
                                 static_cast<unsigned>(s->rect.width * s->scale),
                                 static_cast<unsigned>(s->rect.height * s->scale), 0,
                                 BlackPixel(s->display, screen), BlackPixel(s->display, screen));
  XMapWindow(s->display, s->inner);
  if (const gint code = gdk_x11_display_error_trap_pop(gdk_display); code != 0) {
    g_signal_handler_disconnect(s->overlay, s->position_handler);
    gtk_widget_destroy(s->area);
    return plim::failure(x_error_text(s->display, code));
  }
  gdk_window_raise(own);

  g_signal_connect(s->area, "draw", G_CALLBACK(on_draw), nullptr);
  g_signal_connect(s->area, "size-allocate", G_CALLBACK(on_size_allocate), s.get());
  g_signal_connect(s->area, "button-press-event", G_CALLBACK(on_press), s.get());
  g_signal_connect(s->area, "button-release-event", G_CALLBACK(on_release), s.get());
  g_signal_connect(s->area, "motion-notify-event", G_CALLBACK(on_motion), s.get());
  static const GtkTargetEntry files{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_dest_set(s->area, static_cast<GtkDestDefaults>(0), &files, 1, GDK_ACTION_COPY);
  g_signal_connect(s->area, "drag-motion", G_CALLBACK(on_drag_motion), s.get());
  g_signal_connect(s->area, "drag-leave", G_CALLBACK(on_drag_leave), s.get());
  g_signal_connect(s->area, "drag-drop", G_CALLBACK(on_drag_drop), s.get());
  g_signal_connect(s->area, "drag-data-received", G_CALLBACK(on_drag_data), s.get());

  // The window around the surface may go first (see remove_surface).
  g_object_add_weak_pointer(G_OBJECT(s->area), reinterpret_cast<gpointer*>(&s->area));
  g_object_add_weak_pointer(G_OBJECT(s->overlay), reinterpret_cast<gpointer*>(&s->overlay));
  const ::Window handle = s->inner;
  video_surfaces_add(video_surfaces(), label, handle);
  surfaces()[label] = std::move(s);
  return std::to_string(handle);
}

plim::Result<void> place_video_surface(GtkShell&, const std::string& label, Shell::VideoRect rect) {
  auto found = surfaces().find(label);
  if (found == surfaces().end()) return {};
  Surface& s = *found->second;
  if (s.area == nullptr) return {};
  if (rect.width < 1 || rect.height < 1) {
    gtk_widget_hide(s.area);
    return {};
  }
  set_rect(s, rect);
  gtk_widget_show(s.area);
  gtk_widget_queue_resize(s.area);
  if (GdkWindow* own = gtk_widget_get_window(s.area)) gdk_window_raise(own);
  return {};
}

plim::Result<void> drop_video_surface(GtkShell&, const std::string& label) {
  video_surfaces_forget(video_surfaces(), label);
  auto found = surfaces().find(label);
  if (found == surfaces().end()) return {};
  auto s = std::move(found->second);
  surfaces().erase(found);
  remove_surface(std::move(s));
  return {};
}

void forget_video_surface(GtkShell& shell, const std::string& label) { drop_video_surface(shell, label); }

namespace {

// How long a closing window waits for its player to stop.
constexpr auto stop_bound = std::chrono::seconds(10);
constexpr guint stop_poll_ms = 20;

struct Closing {
  GtkShell* shell;
  std::string label;
  GtkWidget* window;
  std::chrono::steady_clock::time_point until;
};

gboolean close_when_stopped(gpointer data) {
  auto* closing = static_cast<Closing*>(data);
  bool done = false;
  guarded("closing", [&] {
    // A start that was under way when the window closed lands in the map
    // afterwards: it is let go of the same way.
    window_event_handler(closing->shell->app(), closing->label, WindowEvent::CloseRequested);
    if (players_alive() > 0 && std::chrono::steady_clock::now() < closing->until) return;
    done = true;
    if (closing->shell->window_named(closing->label) != nullptr) gtk_widget_destroy(closing->window);
  });
  return done ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

}  // namespace

bool close_now_or_after_players(GtkShell& shell, const std::string& label, GtkWidget* window) {
  if (players_alive() == 0) return true;
  gtk_widget_hide(window);
  g_timeout_add_full(G_PRIORITY_DEFAULT, stop_poll_ms, close_when_stopped,
                     new Closing{&shell, label, window, std::chrono::steady_clock::now() + stop_bound},
                     [](gpointer data) { delete static_cast<Closing*>(data); });
  return false;
}

}  // namespace desktop::shell

namespace desktop::shell {

void GtkShell::forget_video_surface(const std::string& label) { shell::forget_video_surface(*this, label); }

plim::Result<std::string> GtkShell::video_make(const std::string& label, VideoRect rect) {
  return make_video_surface(*this, label, rect);
}

plim::Result<void> GtkShell::video_place(const std::string& label, VideoRect rect) {
  return place_video_surface(*this, label, rect);
}

plim::Result<void> GtkShell::video_drop(const std::string& label) { return drop_video_surface(*this, label); }

}  // namespace desktop::shell
