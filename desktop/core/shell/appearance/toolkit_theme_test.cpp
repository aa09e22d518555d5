#include "desktop/core/shell/appearance/toolkit_theme.h"

#include <gtest/gtest.h>

namespace desktop::shell {
namespace {

const std::nullopt_t given = std::nullopt;  // the user's own value stays

TEST(ToolkitTheme, light_and_dark_hold_whatever_theme_the_user_runs) {
  struct Case {
    GivenTheme theme;
    Look look;
    ToolkitTheme told;
  };
  const Case cases[] = {
      // A light theme: the preference alone turns it.
      {{given, "Adwaita"}, Look::Light, {given, given, false}},
      {{given, "Adwaita"}, Look::Dark, {given, given, true}},
      // A theme dark by its name: the light look names its light member.
      {{given, "Arc-Dark"}, Look::Light, {given, "Arc", false}},
      {{given, "Adwaita-dark"}, Look::Light, {given, "Adwaita", false}},
      {{given, "Arc-Dark"}, Look::Dark, {given, given, true}},
      // GTK_THEME outranks the settings, so it is steered by its value.
      {{"Adwaita:dark", "Adwaita"}, Look::Light, {"Adwaita", given, false}},
      {{"Adwaita:dark", "Adwaita"}, Look::Dark, {"Adwaita:dark", given, true}},
      {{"Adwaita", "Adwaita"}, Look::Dark, {"Adwaita:dark", given, true}},
      {{"Adwaita", "Adwaita"}, Look::Light, {"Adwaita", given, false}},
      {{"Arc-Dark", "Adwaita"}, Look::Light, {"Arc", given, false}},
      {{"Arc-Dark", "Adwaita"}, Look::Dark, {"Arc-Dark", given, true}},
      {{"Adwaita:hc", "Adwaita"}, Look::Dark, {"Adwaita:dark", given, true}},
      {{"Name:With:Colons:dark", "Adwaita"}, Look::Light, {"Name:With:Colons", given, false}},
      // The given look restores everything as the user had it.
      {{"Adwaita:dark", "Adwaita"}, Look::Given, {"Adwaita:dark", given, given}},
      {{given, "Arc-Dark"}, Look::Given, {given, given, given}},
      // Names too short to end in "-dark" are names.
      {{given, "dark"}, Look::Light, {given, given, false}},
      {{given, ""}, Look::Light, {given, given, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toolkit_theme(c.theme, c.look), c.told)
        << c.theme.variable.value_or("-") << " " << c.theme.name << " look " << static_cast<int>(c.look);
  }
}

TEST(ToolkitTheme, the_systems_choice_is_the_portals_else_the_given_theme) {
  struct Case {
    Theme theme;
    std::optional<std::uint32_t> color_scheme;
    Look look;
  };
  const Case cases[] = {
      {Theme::Light, std::nullopt, Look::Light},
      {Theme::Light, 1, Look::Light},
      {Theme::Dark, std::nullopt, Look::Dark},
      {Theme::Dark, 2, Look::Dark},
      {Theme::System, 1, Look::Dark},
      {Theme::System, 2, Look::Light},
      // No portal, "no preference", and values the portal does not define.
      {Theme::System, std::nullopt, Look::Given},
      {Theme::System, 0, Look::Given},
      {Theme::System, 3, Look::Given},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(look_for(c.theme, c.color_scheme), c.look)
        << static_cast<int>(c.theme) << " " << c.color_scheme.value_or(99);
  }
}

}  // namespace
}  // namespace desktop::shell
