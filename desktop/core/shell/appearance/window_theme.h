#pragma once
// The appearance room (desktop/core/shell/appearance): light and dark for the
// page and the toolkit: the look a window is given (here), the toolkit's
// rules without a display, and the desktop portal's own setting.
//
// The program's light or dark look, for the web view's page (its
// prefers-color-scheme) and the toolkit's own widgets (the file boxes)
// together: the toolkit's settings belong to the process, so one look holds
// for every window of it. The page chooses light, dark or the system's;
// the system's is the desktop's own setting and follows it while the
// program runs.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "desktop/core/shell/appearance/appearance_portal.h"
#include "desktop/core/shell/appearance/toolkit_theme.h"

namespace desktop::shell {

class WindowTheme {
 public:
  // Takes the theme as the user gave it and starts asking the desktop.
  WindowTheme();

  // The page's choice; the look changes at once.
  void choose(Theme theme);

 private:
  void heard(std::uint32_t color_scheme);
  void apply();

  GivenTheme given_;
  Theme chosen_ = Theme::System;
  std::optional<std::uint32_t> color_scheme_;  // the desktop's, once it said
  ToolkitTheme told_;                          // what the toolkit has now
  std::unique_ptr<AppearancePortal> portal_;
};

}  // namespace desktop::shell
