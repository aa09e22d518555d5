#pragma once
// The window module: every GTK and WebKit call of the program lives in one
// shared module beside the executable, loaded only by the window role.
// (Loading WebKitGTK starts threads at once; the worker roles must stay
// single-threaded, so the executable itself does not link it.)
//
// The module resolves the core's functions from the executable; the core
// reaches the module through one entry, `vamu_shell_run`, which builds the
// shell, sets `app.shell`, and runs the event loop on the calling (main)
// thread. It returns only if the loop does, with the exit code.

#include <string>
#include <vector>

#include "desktop/page/config/app_config.h"
#include "plim/result.h"

namespace desktop {

struct App;
class Dispatcher;

struct ShellStart {
  App& app;
  Dispatcher& dispatcher;
  const page::AppConfig& config;
  std::vector<std::string> arguments;  // after the program's own path
};

using ShellRun = int (*)(ShellStart& start);

inline constexpr const char* shell_module_name = "vamu-shell.so";
inline constexpr const char* shell_entry_name = "vamu_shell_run";

// Loads the module from the executable's folder and finds its entry.
plim::Result<ShellRun> load_shell_module();

}  // namespace desktop
