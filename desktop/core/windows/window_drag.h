#pragma once
// WindowDrag: the one window drag in progress in the process, behind its
// own lock, taken for one short read or write at a time. The window module
// starts a drag with `begin`, follows the mouse with `copy` and
// `drag_position`, and ends it with `end`; the record keeps its last
// positions while inactive.

#include <cstdint>

namespace desktop {

struct WindowDrag {
  bool active = false;
  std::int32_t cursor_x = 0;  // the cursor when the drag began, screen pixels
  std::int32_t cursor_y = 0;
  std::int32_t left = 0;  // the window's outer left and top edges then
  std::int32_t top = 0;
};

namespace window_drag {

void begin(std::int32_t cursor_x, std::int32_t cursor_y, std::int32_t left, std::int32_t top);
void end();
WindowDrag copy();

}  // namespace window_drag

struct DragPosition {
  std::int32_t left = 0;
  std::int32_t top = 0;
  bool operator==(const DragPosition&) const = default;
};

// Where the window's outer top-left goes with the cursor at (x, y): moved by
// as much as the cursor moved since the drag began (held within 32 bits).
DragPosition drag_position(const WindowDrag& drag, std::int32_t cursor_x, std::int32_t cursor_y);

}  // namespace desktop
