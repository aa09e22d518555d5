// The user's home and known folders: the user's own folder settings where
// there are any (the user-dirs file), else the folder of the name in the
// home folder.
#include <glib.h>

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

}  // namespace

Answer path_home(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&) {
  return answer_json(home_folder());
}

Answer path_known_folder(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json& args) {
  auto folder = known_folder_argument(args);
  if (!folder) return answer_failure(std::move(folder.error()));
  return answer_json(known_folder_path(*folder, user_setting(*folder), home_folder()));
}

}  // namespace desktop::shell::operations
