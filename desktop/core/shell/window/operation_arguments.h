#pragma once
// The arguments of the shell's own operations, read and checked before any
// GTK call, and the small rules behind them that need no display: where a
// known folder is (which look a theme means: toolkit_theme.h).
//
// Every reader answers the value or the failure text the page gets
// ("shell: ..."). No GTK here; the operations that use these live beside.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "plim/result.h"

namespace desktop::shell {

// The arguments as the bridge hands them: a JSON object (an empty text
// counts as no arguments).
plim::Result<nlohmann::json> operation_arguments(std::string_view name, std::string_view args_json);

// window.set_title {title}: a text.
plim::Result<std::string> title_argument(const nlohmann::json& args);

// window.set_decorations {decorations}: true or false.
plim::Result<bool> decorations_argument(const nlohmann::json& args);

// window.set_theme {theme}: "light", "dark", or null (or absent) for the
// system's own choice.
enum class Theme { Light, Dark, System };
plim::Result<Theme> theme_argument(const nlohmann::json& args);

// path.known_folder {name, make}.
enum class KnownFolder { Desktop, Documents, Downloads, Pictures, Home };
plim::Result<KnownFolder> known_folder_argument(const nlohmann::json& args);
// The folder's name as the page writes it: "Documents".
const char* known_folder_name(KnownFolder folder);

// make: true when the page is about to write into the folder or open it for
// the user, who may not have it yet (a new home has none of them); absent
// or false for a look-up, which leaves a missing folder missing.
enum class WhenMissing { Leave, Make };
plim::Result<WhenMissing> when_missing_argument(const nlohmann::json& args);

// Where a known folder is: the user's own setting for it when there is one,
// else the folder of its name in the home folder; Home is the home folder
// itself. Empty when there is no home folder to go by.
std::string known_folder_path(KnownFolder folder, const std::optional<std::string>& user_setting,
                              const std::string& home);

}  // namespace desktop::shell
