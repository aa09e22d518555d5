#include "desktop/core/start/shell_module.h"

#include <dlfcn.h>

#include <filesystem>

#include <fmt/format.h>

namespace desktop {

plim::Result<std::string> executable_path();

ModuleFolders module_folders_for(const std::filesystem::path& executable) {
  const std::filesystem::path beside = executable.parent_path();
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::is_regular_file(beside / shell_module_name, error)
                                           ? beside
                                           : (beside / VAMU_INSTALLED_MODULE_FOLDER).lexically_normal();
  return {folder / shell_module_name, folder / VAMU_WEB_EXTENSIONS_FOLDER};
}

plim::Result<ModuleFolders> module_folders() {
  auto exe = executable_path();
  if (!exe) return plim::failure(exe.error());
  return module_folders_for(*exe);
}

plim::Result<ShellRun> load_shell_module() {
  auto folders = module_folders();
  if (!folders) return plim::failure(folders.error());
  const std::string path = folders->module.string();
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
