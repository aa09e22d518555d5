// The borderless-window commands: the window's visible frame read and set
// in css pixels, full screen, and moving the window with the mouse from any
// point of the page. Title-bar hiding and the size constraint are Windows
// matters: here they check the calling window and answer null.
#include "desktop/core/commands/command_modules.h"
#include "desktop/core/state/app.h"
#include "desktop/core/windows/shell.h"
#include "desktop/core/windows/window_frame.h"

namespace desktop {
namespace {

constexpr const char* no_window = "window: there is no window to act on";

Answer window_drag(Call& c) {
  const std::string label = c.window();
  if (!c.ok()) return c.refusal();
  if (c.app().shell == nullptr) return answer_failure(no_window);
  return answer_from(c.app().shell->window_drag(label));
}

Answer window_frame(Call& c) {
  const std::string label = c.window();
  if (!c.ok()) return c.refusal();
  if (c.app().shell == nullptr) return answer_failure(no_window);
  return answer_from(desktop::window_frame(*c.app().shell, label), frame_json);
}

Answer window_frame_set(Call& c) {
  const std::string label = c.window();
  const Frame frame = c.record<Frame>("frame", frame_from_json, frame_fields);
  if (!c.ok()) return c.refusal();
  if (c.app().shell == nullptr) return answer_failure(no_window);
  return answer_from(set_window_frame(*c.app().shell, label, frame));
}

Answer window_fullscreen_enter(Call& c) {
  const std::string label = c.window();
  if (!c.ok()) return c.refusal();
  if (c.app().shell == nullptr) return answer_failure(no_window);
  return answer_from(c.app().shell->window_fullscreen_enter(label));
}

// Answers as soon as the change is handed to the main thread's next turn.
Answer window_fullscreen_leave(Call& c) {
  const std::string label = c.window();
  if (!c.ok()) return c.refusal();
  if (c.app().shell != nullptr) c.app().shell->window_fullscreen_leave(label);
  return answer_null();
}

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
      {"window_drag", Runs::Sync, window_drag},
      {"window_frame", Runs::Sync, window_frame},
      {"window_frame_set", Runs::Sync, window_frame_set},
      {"window_fullscreen_enter", Runs::Sync, window_fullscreen_enter},
      {"window_fullscreen_leave", Runs::Sync, window_fullscreen_leave},
      {"window_title_hide", Runs::Sync, window_title_hide},
      {"window_constraint_lift", Runs::Sync, window_constraint_lift},
  };
}

}  // namespace desktop
