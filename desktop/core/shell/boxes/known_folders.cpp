// The user's home and known folders: the user's own folder settings where
// there are any (the user-dirs file), else the folder of the name in the
// home folder. A folder the user has not got is made only when the page
// asks for it to be: before writing into it or opening it for the user.
#include <glib.h>

#include <cerrno>

#include "desktop/core/shell/module/gtk_shell.h"
#include "desktop/core/shell/window/operation_arguments.h"
#include "desktop/core/shell/window/operations.h"

namespace desktop::shell::operations {
namespace {

std::string home_folder() {
  const char* home = g_get_home_dir();
  return home == nullptr ? std::string() : std::string(home);
}

std::optional<std::string> user_setting(KnownFolder folder) {
  GUserDirectory directory = G_USER_DIRECTORY_DESKTOP;
  switch (folder) {
    case KnownFolder::Desktop:
      directory = G_USER_DIRECTORY_DESKTOP;
      break;
    case KnownFolder::Documents:
      directory = G_USER_DIRECTORY_DOCUMENTS;
      break;
    case KnownFolder::Downloads:
      directory = G_USER_DIRECTORY_DOWNLOAD;
      break;
    case KnownFolder::Pictures:
      directory = G_USER_DIRECTORY_PICTURES;
      break;
    case KnownFolder::Home:
      return std::nullopt;
  }
  const char* path = g_get_user_special_dir(directory);
  if (path == nullptr) return std::nullopt;
  return std::string(path);
}

// As xdg-user-dirs makes the user's folders: 0755 less the umask, with any
// parent that is missing. The home itself is the system's to make, and a
// path that is not absolute would be made wherever the program stands.
plim::Result<void> make_missing(KnownFolder folder, const std::string& path) {
  if (folder == KnownFolder::Home || !g_path_is_absolute(path.c_str())) return {};
  if (g_mkdir_with_parents(path.c_str(), 0755) == 0) return {};
  const int error = errno;
  return plim::failure(std::string("shell: making the ") + known_folder_name(folder) + " folder " + path +
                       ": " + g_strerror(error));
}

}  // namespace

Answer path_home(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&) {
  return answer_json(home_folder());
}

Answer path_known_folder(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json& args) {
  auto folder = known_folder_argument(args);
  if (!folder) return answer_failure(std::move(folder.error()));
  auto when_missing = when_missing_argument(args);
  if (!when_missing) return answer_failure(std::move(when_missing.error()));
  const std::string path = known_folder_path(*folder, user_setting(*folder), home_folder());
  if (*when_missing == WhenMissing::Make) {
    auto made = make_missing(*folder, path);
    if (!made) return answer_failure(std::move(made.error()));
  }
  return answer_json(path);
}

}  // namespace desktop::shell::operations
