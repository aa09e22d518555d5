// The window module's one entry: builds the shell on GTK over X11 and runs
// its event loop on the calling (main) thread.
#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <clocale>

#include "desktop/core/shell/module/gtk_shell.h"
#include "desktop/core/shell/window/outside_close.h"
#include "desktop/core/shell/window/window_icon.h"
#include "desktop/core/shell/x11/x_connection_errors.h"
#include "desktop/core/start/shell_module.h"
#include "desktop/core/start/window_life.h"
#include "desktop/core/state/app.h"
#include "plim/panic.h"

extern "C" __attribute__((visibility("default"))) int vamu_shell_run(desktop::ShellStart& start) {
  // The media library draws through Xlib from threads of its own.
  XInitThreads();
  // The video child window needs an X11 window id, and the page places its
  // windows itself: X11 alone (XWayland under Wayland).
  gdk_set_allowed_backends("x11");
  // What the toolkit titles by itself (the file boxes, which set no title
  // of their own) bears the product's name, as the windows do, rather than
  // the executable's.
  g_set_application_name(start.config.product_name.c_str());
  // The windows' class ("vamu", "Vamu"), which the desktop entry's
  // StartupWMClass names, so that the desktop ties the windows to the entry
  // and its icon.
  g_set_prgname(start.config.package_name.c_str());
  gdk_set_program_class(start.config.product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) plim::panic("building the application failed: no X11 display to open");
  desktop::shell::use_program_icon();
  desktop::shell::keep_library_x_failures_local(start.app);
  // GTK sets the locale; the media library needs numbers read the C way.
  std::setlocale(LC_NUMERIC, "C");

  static desktop::shell::GtkShell* shell = nullptr;
  shell = new desktop::shell::GtkShell(start.app, start.dispatcher, start.config);
  start.app.shell = shell;
  desktop::shell::end_on_signals(*shell);

  struct Ready {
    desktop::ShellStart* start;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* ready = static_cast<Ready*>(data);
        desktop::shell::guarded("ready", [&] {
          desktop::ShellStart& s = *ready->start;
          desktop::on_ready(s.app, s.config.product_name, s.config.identifier, s.arguments);
        });
        return G_SOURCE_REMOVE;
      },
      new Ready{&start}, [](gpointer data) { delete static_cast<Ready*>(data); });
  gtk_main();
  return 0;
}
