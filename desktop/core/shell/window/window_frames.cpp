// The borderless-window operations on GTK and X11: measuring a window's
// frame, sizing and moving it, full screen, and the drag that follows the
// mouse.
//
// On X11 the window manager draws the frame: the outer rectangle is the
// frame with its decorations, which is also what the user sees, so the
// invisible borders are 0. A hidden window has no frame yet; the window
// manager tells what it will add (_NET_FRAME_EXTENTS), so that a frame set
// before the window shows is the frame it shows with.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>

#include "desktop/core/shell/module/gtk_shell.h"
#include "desktop/core/windows/window_drag.h"

namespace desktop::shell {
namespace {

constexpr const char* window_gone = "shell: the calling window is gone";

// Runs `work` on the main thread and waits for its answer.
template <class T>
plim::Result<T> on_main_thread_and_wait(std::function<plim::Result<T>()> work) {
  if (g_main_context_is_owner(g_main_context_default())) return work();
  auto answer = std::make_shared<std::promise<plim::Result<T>>>();
  auto future = answer->get_future();
  on_main_thread([work = std::move(work), answer] { answer->set_value(work()); });
  return future.get();
}

// X11 lengths and positions are 16-bit.
int logical_length(std::uint32_t physical, int scale) {
  return static_cast<int>(std::clamp<long long>(std::llround(double(physical) / scale), 1, 32767));
}
int logical_position(std::int32_t physical, int scale) {
  return static_cast<int>(std::clamp<long long>(std::llround(double(physical) / scale), -32768, 32767));
}

struct Extents {
  long left = 0, right = 0, top = 0, bottom = 0;
};

std::optional<Extents> read_frame_extents(GdkWindow* window) {
  Display* display = GDK_WINDOW_XDISPLAY(window);
  const Atom property = gdk_x11_get_xatom_by_name_for_display(gdk_window_get_display(window), "_NET_FRAME_EXTENTS");
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  gdk_x11_display_error_trap_push(gdk_window_get_display(window));
  const int status = XGetWindowProperty(display, GDK_WINDOW_XID(window), property, 0, 4, False, XA_CARDINAL, &type,
                                        &format, &count, &after, &data);
  gdk_x11_display_error_trap_pop_ignored(gdk_window_get_display(window));
  std::optional<Extents> extents;
  if (status == Success && type == XA_CARDINAL && format == 32 && count == 4 && data != nullptr) {
    const auto* values = reinterpret_cast<const long*>(data);  // Xlib hands 32-bit items as longs
    extents = Extents{values[0], values[1], values[2], values[3]};
  }
  if (data != nullptr) XFree(data);
  return extents;
}

// What the window manager will put around the hidden window, asked for and
// waited for a moment (a window manager answers at once or never). A window
// it let go of keeps extents of 0, which say nothing: those are asked again.
Extents hidden_frame_extents(GtkWidget* widget) {
  gtk_widget_realize(widget);
  GdkWindow* window = gtk_widget_get_window(widget);
  if (window == nullptr) return {};
  const auto known = read_frame_extents(window);
  if (known && (known->left != 0 || known->right != 0 || known->top != 0 || known->bottom != 0)) return *known;
  GdkScreen* screen = gdk_window_get_screen(window);
  if (!gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) {
    return known.value_or(Extents{});
  }
  Display* display = GDK_WINDOW_XDISPLAY(window);
  GdkDisplay* gdk_display = gdk_window_get_display(window);
  XDeleteProperty(display, GDK_WINDOW_XID(window), gdk_x11_get_xatom_by_name_for_display(gdk_display, "_NET_FRAME_EXTENTS"));
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = GDK_WINDOW_XID(window);
  request.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(gdk_display, "_NET_REQUEST_FRAME_EXTENTS");
  request.xclient.format = 32;
  XSendEvent(display, GDK_WINDOW_XID(gdk_screen_get_root_window(screen)), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &request);
  for (int tries = 0; tries < 50; ++tries) {
    XSync(display, False);
    if (auto told = read_frame_extents(window)) return *told;
    g_usleep(10'000);
  }
  return {};
}

plim::Result<WindowMeasure> measure(GtkShell& shell, const std::string& label) {
  ShellWindow* found = shell.window_named(label);
  if (found == nullptr) return plim::failure(window_gone);
  GtkWidget* widget = found->window;
  const int scale = gtk_widget_get_scale_factor(widget);
  int inner_width = 0;
  int inner_height = 0;
  gtk_window_get_size(GTK_WINDOW(widget), &inner_width, &inner_height);
  WindowMeasure measure;
  measure.scale = scale;
  measure.inner_width = static_cast<std::uint32_t>(std::max(0, inner_width * scale));
  measure.inner_height = static_cast<std::uint32_t>(std::max(0, inner_height * scale));
  GdkWindow* window = gtk_widget_get_window(widget);
  if (window != nullptr && gtk_widget_get_mapped(widget)) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(window, &frame);
    measure.outer = {frame.x * scale, frame.y * scale, static_cast<std::uint32_t>(std::max(0, frame.width * scale)),
                     static_cast<std::uint32_t>(std::max(0, frame.height * scale))};
    return measure;
  }
  // Hidden: where the window will show (its own place on the screen, which
  // a window manager that let it go leaves at its frame's corner, and which
  // moves set directly while it is hidden), and how large with its frame.
  const Extents extents = hidden_frame_extents(widget);
  int x = 0;
  int y = 0;
  if (GdkWindow* hidden = gtk_widget_get_window(widget)) gdk_window_get_origin(hidden, &x, &y);
  measure.outer = {x * scale, y * scale,
                   static_cast<std::uint32_t>(std::max<long>(0, measure.inner_width + extents.left + extents.right)),
                   static_cast<std::uint32_t>(std::max<long>(0, measure.inner_height + extents.top + extents.bottom))};
  return measure;
}

// The drag in progress, on the main thread: the window it moves and the
// handlers that follow the mouse there.
struct DragWatch {
  GtkWidget* window = nullptr;
  std::vector<gulong> handlers;
};
DragWatch watching;

enum class Grab { Release, Gone };

void stop_drag(Grab grab) {
  window_drag::end();
  if (watching.window == nullptr) return;
  for (const gulong handler : watching.handlers) g_signal_handler_disconnect(watching.window, handler);
  if (grab == Grab::Release) {
    gdk_seat_ungrab(gdk_display_get_default_seat(gtk_widget_get_display(watching.window)));
  }
  watching = {};
}

gboolean on_drag_motion(GtkWidget* widget, GdkEventMotion* event, gpointer) {
  guarded("drag", [&] {
    if ((event->state & GDK_BUTTON1_MASK) == 0) {
      stop_drag(Grab::Release);
      return;
    }
    const WindowDrag drag = window_drag::copy();
    if (!drag.active) return;
    const DragPosition to = drag_position(drag, static_cast<std::int32_t>(std::lround(event->x_root)),
                                          static_cast<std::int32_t>(std::lround(event->y_root)));
    gtk_window_move(GTK_WINDOW(widget), to.left, to.top);
  });
  return FALSE;
}

gboolean on_drag_release(GtkWidget*, GdkEventButton* event, gpointer) {
  guarded("drag", [&] {
    if (event->button == GDK_BUTTON_PRIMARY) stop_drag(Grab::Release);
  });
  return FALSE;
}

gboolean on_drag_grab_broken(GtkWidget*, GdkEvent*, gpointer) {
  guarded("drag", [] { stop_drag(Grab::Gone); });
  return FALSE;
}

void on_drag_window_destroyed(GtkWidget*, gpointer) {
  guarded("drag", [] { stop_drag(Grab::Gone); });
}

plim::Result<void> start_drag(GtkShell& shell, const std::string& label) {
  ShellWindow* found = shell.window_named(label);
  if (found == nullptr) return plim::failure(window_gone);
  GtkWidget* widget = found->window;
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
  GdkDevice* pointer = seat == nullptr ? nullptr : gdk_seat_get_pointer(seat);
  if (window == nullptr || pointer == nullptr) return plim::failure("the drag could not watch the window");
  int cursor_x = 0;
  int cursor_y = 0;
  gdk_device_get_position(pointer, nullptr, &cursor_x, &cursor_y);
  // A maximised window is the window manager's to move.
  if ((gdk_window_get_state(window) & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
    gtk_window_begin_move_drag(GTK_WINDOW(widget), GDK_BUTTON_PRIMARY, cursor_x, cursor_y, GDK_CURRENT_TIME);
    return {};
  }
  int left = 0;
  int top = 0;
  gtk_window_get_position(GTK_WINDOW(widget), &left, &top);
  // A second drag starts afresh from where the cursor and the window are.
  stop_drag(Grab::Gone);
  window_drag::begin(cursor_x, cursor_y, left, top);
  // The grab sends every pointer event to this window, wherever the cursor
  // goes, until the drag ends.
  if (gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr, nullptr, nullptr, nullptr) !=
      GDK_GRAB_SUCCESS) {
    window_drag::end();
    return plim::failure("the drag could not watch the window");
  }
  watching.window = widget;
  watching.handlers = {
      g_signal_connect(widget, "motion-notify-event", G_CALLBACK(on_drag_motion), nullptr),
      g_signal_connect(widget, "button-release-event", G_CALLBACK(on_drag_release), nullptr),
      g_signal_connect(widget, "grab-broken-event", G_CALLBACK(on_drag_grab_broken), nullptr),
      g_signal_connect(widget, "destroy", G_CALLBACK(on_drag_window_destroyed), nullptr),
  };
  return {};
}

}  // namespace

plim::Result<WindowMeasure> GtkShell::window_measure(const std::string& label) {
  return on_main_thread_and_wait<WindowMeasure>([this, label] { return measure(*this, label); });
}

plim::Result<void> GtkShell::window_set_inner_size(const std::string& label, std::uint32_t width,
                                                   std::uint32_t height) {
  return on_main_thread_and_wait<void>([this, label, width, height]() -> plim::Result<void> {
    ShellWindow* found = window_named(label);
    if (found == nullptr) return plim::failure(window_gone);
    if (found->came_back) return {};  // its page's start leaves it as the user sees it
    const int scale = gtk_widget_get_scale_factor(found->window);
    gtk_window_resize(GTK_WINDOW(found->window), logical_length(width, scale), logical_length(height, scale));
    return {};
  });
}

plim::Result<void> GtkShell::window_set_outer_position(const std::string& label, std::int32_t x, std::int32_t y) {
  return on_main_thread_and_wait<void>([this, label, x, y]() -> plim::Result<void> {
    ShellWindow* found = window_named(label);
    if (found == nullptr) return plim::failure(window_gone);
    if (found->came_back) return {};
    const int scale = gtk_widget_get_scale_factor(found->window);
    // The window's gravity is north-west: the frame's corner goes there. A
    // hidden window is moved itself too: GTK would show a window that was
    // shown before where it last was.
    const int left = logical_position(x, scale);
    const int top = logical_position(y, scale);
    gtk_window_move(GTK_WINDOW(found->window), left, top);
    GdkWindow* window = gtk_widget_get_window(found->window);
    if (window != nullptr && !gtk_widget_get_mapped(found->window)) gdk_window_move(window, left, top);
    return {};
  });
}

plim::Result<void> GtkShell::window_fullscreen_enter(const std::string& label) {
  return on_main_thread_and_wait<void>([this, label]() -> plim::Result<void> {
    ShellWindow* found = window_named(label);
    if (found == nullptr) return plim::failure(window_gone);
    gtk_window_fullscreen(GTK_WINDOW(found->window));
    return {};
  });
}

void GtkShell::window_fullscreen_leave(const std::string& label) {
  on_main_thread([this, label] {
    ShellWindow* found = window_named(label);
    if (found == nullptr) return;
    // A hidden window only changes the state it will show with: GTK maps
    // nothing here, so the window stays hidden.
    gtk_window_unfullscreen(GTK_WINDOW(found->window));
  });
}

plim::Result<void> GtkShell::window_drag(const std::string& label) {
  return on_main_thread_and_wait<void>([this, label] { return start_drag(*this, label); });
}

}  // namespace desktop::shell
