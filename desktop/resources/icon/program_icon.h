#pragma once
// The program's icon as the windows carry it: the same picture at each size
// the desktop's icon theme gets up to 128 pixels, drawn from icon/vamu.svg
// when the program is built (icon_render). Read-only data, safe from any
// thread.

#include <cstdint>
#include <span>

namespace resources {

struct IconPicture {
  int size;                            // pixels square
  std::span<const std::uint8_t> rgba;  // size * size * 4 bytes, not premultiplied
};

// Smallest first.
std::span<const IconPicture> program_icon();

}  // namespace resources
