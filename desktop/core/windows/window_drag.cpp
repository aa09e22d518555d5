/*
 * Keeps a single drag record behind a mutex and works out window positions from a copy of it, so
 * the arithmetic needs no lock.
 */
#include "desktop/core/windows/window_drag.h"

#include <algorithm>
#include <limits>
#include <mutex>

namespace desktop {
namespace {

std::mutex drag_lock;
WindowDrag drag_record;

std::int32_t held(std::int64_t at) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(at, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

namespace window_drag {

void begin(std::int32_t cursor_x, std::int32_t cursor_y, std::int32_t left, std::int32_t top) {
  std::lock_guard lock(drag_lock);
  drag_record = {true, cursor_x, cursor_y, left, top};
}

void end() {
  std::lock_guard lock(drag_lock);
  drag_record.active = false;
}

WindowDrag copy() {
  std::lock_guard lock(drag_lock);
  return drag_record;
}

}  // namespace window_drag

DragPosition drag_position(const WindowDrag& drag, std::int32_t cursor_x, std::int32_t cursor_y) {
  // Summed in 64 bits so that it cannot overflow before being held: left 100 with the cursor going
  // from 500 to 530 gives 100 + 530 - 500 = 130.
  return {held(std::int64_t{drag.left} + cursor_x - drag.cursor_x),
          held(std::int64_t{drag.top} + cursor_y - drag.cursor_y)};
}

}  // namespace desktop
