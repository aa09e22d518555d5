#include "desktop/core/shell/web/gl_renderer.h"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <memory>

namespace desktop::shell {
namespace {

struct WindowGone {
  void operator()(GdkWindow* window) const { gdk_window_destroy(window); }
};
struct ContextGone {
  void operator()(GdkGLContext* context) const {
    if (gdk_gl_context_get_current() == context) gdk_gl_context_clear_current();
    g_object_unref(context);
  }
};
struct ErrorGone {
  void operator()(GError* error) const { g_error_free(error); }
};

}  // namespace

std::string gl_renderer() {
  GdkScreen* screen = gdk_screen_get_default();
  if (screen == nullptr) return {};
  GdkWindowAttr attributes{};
  attributes.window_type = GDK_WINDOW_TOPLEVEL;
  attributes.wclass = GDK_INPUT_OUTPUT;
  attributes.width = 1;
  attributes.height = 1;
  std::unique_ptr<GdkWindow, WindowGone> window(
      gdk_window_new(gdk_screen_get_root_window(screen), &attributes, 0));
  if (!window) return {};
  GError* raw_error = nullptr;
  std::unique_ptr<GdkGLContext, ContextGone> context(gdk_window_create_gl_context(window.get(), &raw_error));
  std::unique_ptr<GError, ErrorGone> error(raw_error);
  if (!context) return {};
  raw_error = nullptr;
  const bool realized = gdk_gl_context_realize(context.get(), &raw_error) != FALSE;
  error.reset(raw_error);
  if (!realized) return {};
  gdk_gl_context_make_current(context.get());
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name == nullptr ? std::string() : std::string(name);
}

}  // namespace desktop::shell
