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

#include <filesystem>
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

// Where the window module and the page bridge's folder lie. In the build
// folder they lie beside the executable; installed, in the program's own
// folder under lib/, reached from the bin/ folder that holds the executable,
// so that a copy installed anywhere (a prefix, a package's staging folder)
// finds its own and nothing of the build.
struct ModuleFolders {
  std::filesystem::path module;          // the window module
  std::filesystem::path web_extensions;  // WebKit loads every module in it
};

// For the executable at `executable`: the build folder's layout when the
// window module lies beside it, else the installed one.
ModuleFolders module_folders_for(const std::filesystem::path& executable);
plim::Result<ModuleFolders> module_folders();

// Loads the module and finds its entry.
plim::Result<ShellRun> load_shell_module();

}  // namespace desktop
