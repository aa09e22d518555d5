#pragma once
// Light and dark for the toolkit and the web view, whatever theme the user
// runs: the rules that need no display. The web view takes the page's
// prefers-color-scheme from the toolkit's dark preference, from a GTK_THEME
// in the environment ("Name" or "Name:variant", which outranks every
// setting) and from a theme name ending in "-dark"; so a look that must
// hold names a theme and a preference together, and a GTK_THEME is
// steered by its own value. No GTK here; window_theme.cpp applies these.

#include <cstdint>
#include <optional>
#include <string>

#include "desktop/core/shell/window/operation_arguments.h"

namespace desktop::shell {

// The toolkit's theme as the user gave it when the shell started.
struct GivenTheme {
  std::optional<std::string> variable;  // GTK_THEME, when set and not empty
  std::string name;                     // the settings' gtk-theme-name
};

// What the toolkit is told. An empty field leaves the user's own value:
// GTK_THEME as given, the settings as the desktop has them.
struct ToolkitTheme {
  std::optional<std::string> variable;  // GTK_THEME's value (only where one was given)
  std::optional<std::string> name;      // gtk-theme-name
  std::optional<bool> prefer_dark;      // gtk-application-prefer-dark-theme
  bool operator==(const ToolkitTheme&) const = default;
};

// Light, dark, or the toolkit's theme as the user gave it.
enum class Look { Light, Dark, Given };

ToolkitTheme toolkit_theme(const GivenTheme& given, Look look);

// The look a choice means. The system's choice is the desktop portal's
// color-scheme when it has one (1 dark, 2 light), else the given theme; a
// portal that says 0, "no preference", or anything else leaves the given.
Look look_for(Theme theme, std::optional<std::uint32_t> color_scheme);

}  // namespace desktop::shell
