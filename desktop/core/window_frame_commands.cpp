// The borderless-window commands. Title-bar hiding and the size constraint
// are Windows matters: here they check the calling window and answer null.
#include "desktop/core/command_modules.h"

namespace desktop {
namespace {

Answer window_title_hide(Call& c) {
  c.window();
  return c.ok() ? answer_null() : c.refusal();
}

Answer window_constraint_lift(Call& c) {
  c.window();
  return c.ok() ? answer_null() : c.refusal();
}

}  // namespace

std::vector<CommandRow> window_frame_commands() {
  return {
      {"window_title_hide", Runs::Sync, window_title_hide},
      {"window_constraint_lift", Runs::Sync, window_constraint_lift},
  };
}

}  // namespace desktop
