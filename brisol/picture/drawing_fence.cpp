#include "brisol/picture/drawing_fence.h"

#include <cstdlib>
#include <tuple>

namespace brisol {
namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// An XDG folder: its variable when it names an absolute path, else its
// default under the home folder; empty when neither is known.
std::string xdg_folder(const char* name, const char* under_home, const std::string& home) {
  const std::string set = variable(name);
  if (!set.empty() && set.front() == '/') return set;
  return home.empty() || home.front() != '/' ? std::string() : home + under_home;
}

}  // namespace

std::vector<std::string> drawing_readable_paths() {
  std::vector<std::string> paths = {
      // The library's image loaders and the libraries they bring, found through the loader's cache.
      "/usr/lib",
      "/lib",
      "/etc/ld.so.cache",
      // fontconfig: its configuration, the system's fonts and their caches.
      "/etc/fonts",
      "/usr/share/fontconfig",
      "/usr/share/fonts",
      "/usr/local/share/fonts",
      "/var/cache/fontconfig",
  };
  const std::string home = variable("HOME");
  if (!home.empty() && home.front() == '/') paths.push_back(home + "/.fonts");
  for (const auto& [name, under_home, below] : {std::tuple{"XDG_DATA_HOME", "/.local/share", "/fonts"},
                                                std::tuple{"XDG_CACHE_HOME", "/.cache", "/fontconfig"},
                                                std::tuple{"XDG_CONFIG_HOME", "/.config", "/fontconfig"}}) {
    const std::string folder = xdg_folder(name, under_home, home);
    if (!folder.empty()) paths.push_back(folder + below);
  }
  return paths;
}

std::vector<std::string> drawing_child_environment() {
  std::vector<std::string> environment;
  for (const char* name : {"TMPDIR", "HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  return environment;
}

}  // namespace brisol
