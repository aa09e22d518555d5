// window_video_make, window_video_place and window_video_drop: the calling
// window's video child window, made, placed and dropped by the window module.
#include "desktop/core/commands/command_modules.h"
#include "desktop/core/state/app.h"
#include "desktop/core/windows/shell.h"

namespace desktop {
namespace {

// A bad argument does not stop the reading; the failure is kept in the call. Callers must
// therefore ask c.ok() before they use the rectangle.
Shell::VideoRect take_rect(Call& c) {
  Shell::VideoRect rect;
  rect.x = c.signed32("x");
  rect.y = c.signed32("y");
  rect.width = c.signed32("width");
  rect.height = c.signed32("height");
  return rect;
}

// Has to answer with a handle, so a missing shell is a failure here, while place and drop answer
// null.
Answer window_video_make(Call& c) {
  const std::string label = c.window();
  const Shell::VideoRect rect = take_rect(c);
  if (!c.ok()) return c.refusal();
  if (c.app().shell == nullptr) return answer_failure("window: there is no window to put a video in");
  auto handle = c.app().shell->video_make(label, rect);
  if (!handle) return answer_failure(std::move(handle.error()));
  return answer_json(*handle);
}

// Arguments are checked before the shell, so a bad rectangle is refused even when there is no
// shell.
Answer window_video_place(Call& c) {
  const std::string label = c.window();
  const Shell::VideoRect rect = take_rect(c);
  if (!c.ok()) return c.refusal();
  if (c.app().shell == nullptr) return answer_null();
  return answer_from(c.app().shell->video_place(label, rect));
}

// Takes no rectangle: the window's label alone says which video to drop.
Answer window_video_drop(Call& c) {
  const std::string label = c.window();
  if (!c.ok()) return c.refusal();
  if (c.app().shell == nullptr) return answer_null();
  return answer_from(c.app().shell->video_drop(label));
}

}  // namespace

// All three run as Runs::Sync, so their answer is given before invoke returns.
std::vector<CommandRow> video_surface_commands() {
  return {
      {"window_video_make", Runs::Sync, window_video_make},
      {"window_video_place", Runs::Sync, window_video_place},
      {"window_video_drop", Runs::Sync, window_video_drop},
  };
}

}  // namespace desktop
