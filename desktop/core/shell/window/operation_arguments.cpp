#include "desktop/core/shell/window/operation_arguments.h"

#include <array>
#include <utility>

#include "plim/json_read.h"
#include "plim/utf8.h"

namespace desktop::shell {
namespace {

struct FolderName {
  KnownFolder folder;
  const char* name;
};

constexpr std::array<FolderName, 5> folder_names = {{
    {KnownFolder::Desktop, "Desktop"},
    {KnownFolder::Documents, "Documents"},
    {KnownFolder::Downloads, "Downloads"},
    {KnownFolder::Pictures, "Pictures"},
    {KnownFolder::Home, "Home"},
}};

}  // namespace

const char* known_folder_name(KnownFolder folder) {
  for (const FolderName& row : folder_names) {
    if (row.folder == folder) return row.name;
  }
  return "";
}

plim::Result<nlohmann::json> operation_arguments(std::string_view name, std::string_view args_json) {
  if (args_json.empty()) return nlohmann::json::object();
  auto args = plim::read_json(args_json);
  if (!args || !args->is_object())
    return plim::failure("shell: the arguments of " + std::string(name) + " are not an object");
  return std::move(*args);
}

plim::Result<std::string> title_argument(const nlohmann::json& args) {
  const auto found = args.find("title");
  if (found == args.end() || !found->is_string())
    return plim::failure("shell: window.set_title takes a title, a text");
  // GTK takes UTF-8 alone: a name's bytes that are not UTF-8 show as U+FFFD.
  return plim::lossy_utf8(found->get<std::string>());
}

plim::Result<bool> decorations_argument(const nlohmann::json& args) {
  const auto found = args.find("decorations");
  if (found == args.end() || !found->is_boolean()) {
    return plim::failure("shell: window.set_decorations takes decorations, true or false");
  }
  return found->get<bool>();
}

plim::Result<Theme> theme_argument(const nlohmann::json& args) {
  const auto found = args.find("theme");
  if (found == args.end() || found->is_null()) return Theme::System;
  if (!found->is_string())
    return plim::failure(R"(shell: window.set_theme takes a theme, "light", "dark" or null)");
  const std::string theme = found->get<std::string>();
  if (theme == "light") return Theme::Light;
  if (theme == "dark") return Theme::Dark;
  return plim::failure("shell: no theme named " + theme);
}

plim::Result<KnownFolder> known_folder_argument(const nlohmann::json& args) {
  const auto found = args.find("name");
  if (found == args.end() || !found->is_string())
    return plim::failure("shell: path.known_folder takes a name, a text");
  const std::string name = found->get<std::string>();
  for (const FolderName& row : folder_names) {
    if (name == row.name) return row.folder;
  }
  return plim::failure("shell: no known folder named " + name);
}

plim::Result<WhenMissing> when_missing_argument(const nlohmann::json& args) {
  const auto found = args.find("make");
  if (found == args.end() || found->is_null()) return WhenMissing::Leave;
  if (!found->is_boolean()) return plim::failure("shell: path.known_folder takes make, true or false");
  return found->get<bool>() ? WhenMissing::Make : WhenMissing::Leave;
}

std::string known_folder_path(KnownFolder folder, const std::optional<std::string>& user_setting,
                              const std::string& home) {
  if (folder == KnownFolder::Home) return home;
  if (user_setting && !user_setting->empty()) return *user_setting;
  if (home.empty()) return {};
  return home + (home.ends_with('/') ? "" : "/") + known_folder_name(folder);
}

}  // namespace desktop::shell
