// Work carried to the main thread, and the edge of every GLib callback.
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "desktop/core/shell/module/gtk_shell.h"
#include "plim/panic.h"

namespace desktop::shell {

void guarded(const char* where, const std::function<void()>& body) {
  try {
    body();
  } catch (const std::bad_alloc&) {
    std::abort();
  } catch (const plim::Panic&) {
    // The hook has reported it; a panic on the main thread ends the process.
    std::fflush(stderr);
    std::_Exit(101);
  } catch (const std::exception& error) {
    plim::run_panic_hook(where, error.what());
    std::fflush(stderr);
    std::_Exit(101);
  } catch (...) {
    plim::run_panic_hook(where, "");
    std::fflush(stderr);
    std::_Exit(101);
  }
}

void on_main_thread(std::function<void()> work) {
  auto* held = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        guarded("main thread", *static_cast<std::function<void()>*>(data));
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace desktop::shell
