#include "desktop/core/start/shell_module.h"

#include <dlfcn.h>

#include <filesystem>

#include <fmt/format.h>

namespace desktop {

plim::Result<std::string> executable_path();

plim::Result<ShellRun> load_shell_module() {
  auto exe = executable_path();
  if (!exe) return plim::failure(exe.error());
  const std::string path = (std::filesystem::path(*exe).parent_path() / shell_module_name).string();
  // Global, so that the media library, loaded later, opens its X connections
  // through the module's XOpenDisplay (see shell/x11/x_connection_errors.h).
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (module == nullptr) {
    const char* why = ::dlerror();
    return plim::failure(fmt::format("the window module {} could not be loaded: {}", path,
                                     why != nullptr ? why : "no reason given"));
  }
  void* entry = ::dlsym(module, shell_entry_name);
  if (entry == nullptr) return plim::failure(fmt::format("the window module {} has no {}", path, shell_entry_name));
  return reinterpret_cast<ShellRun>(entry);
}

}  // namespace desktop
