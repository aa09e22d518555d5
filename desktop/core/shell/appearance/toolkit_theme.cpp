#include "desktop/core/shell/appearance/toolkit_theme.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace desktop::shell {
namespace {

constexpr std::string_view dark_ending = "-dark";

bool ends_in_dark(std::string_view name) {
  if (name.size() < dark_ending.size()) return false;
  const std::string_view end = name.substr(name.size() - dark_ending.size());
  return std::equal(end.begin(), end.end(), dark_ending.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// "Arc-Dark" is the dark member of "Arc"; the light one is the name without it.
std::string light_name(std::string_view name) {
  if (ends_in_dark(name)) name.remove_suffix(dark_ending.size());
  return std::string(name);
}

struct Variable {
  std::string name;
  std::string variant;  // after the last ':', empty when none
};
Variable split(const std::string& variable) {
  const auto colon = variable.rfind(':');
  if (colon == std::string::npos) return {variable, {}};
  return {variable.substr(0, colon), variable.substr(colon + 1)};
}

}  // namespace

ToolkitTheme toolkit_theme(const GivenTheme& given, Look look) {
  if (look == Look::Given) return {given.variable, std::nullopt, std::nullopt};
  const bool dark = look == Look::Dark;
  ToolkitTheme theme;
  theme.prefer_dark = dark;
  if (given.variable) {
    const Variable variable = split(*given.variable);
    const bool dark_already = variable.variant == "dark" || ends_in_dark(variable.name);
    if (!dark) {
      theme.variable = light_name(variable.name);
    } else {
      theme.variable = dark_already ? *given.variable : variable.name + ":dark";
    }
    return theme;
  }
  // A light theme's dark variant comes from the preference; a "-dark" theme
  // is dark by its name, which the light look takes off.
  if (!dark && ends_in_dark(given.name)) theme.name = light_name(given.name);
  return theme;
}

Look look_for(Theme theme, std::optional<std::uint32_t> color_scheme) {
  switch (theme) {
    case Theme::Light:
      return Look::Light;
    case Theme::Dark:
      return Look::Dark;
    case Theme::System:
      break;
  }
  if (color_scheme == 1u) return Look::Dark;
  if (color_scheme == 2u) return Look::Light;
  return Look::Given;
}

}  // namespace desktop::shell
