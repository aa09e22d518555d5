#pragma once
// A window's visible frame: what the user sees of the window, in the page's
// css pixels (`Frame`) or in physical pixels, and the arithmetic between the
// two that window_frame and window_frame_set share. No display here: the
// window module measures and moves the window behind the Shell.
//
// Physical pixels follow the system's types: positions signed 32-bit, sizes
// unsigned 32-bit, the invisible borders signed 32-bit.

#include <cstdint>
#include <array>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "plim/result.h"

namespace desktop {

class Shell;

struct Frame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Frame&) const = default;
};

// Reads a Frame: an object with "x", "y", "width" and "height" (other keys
// ignored) or an array of those four numbers; integers are taken as floats.
// The failure says what is wrong with the value ("has no field width").
// One of the four keys given twice is refused where the arguments are read
// (Call::record with `frame_fields`).
plim::Result<Frame> frame_from_json(const nlohmann::json& value);
inline constexpr std::array<std::string_view, 4> frame_fields = {"x", "y", "width", "height"};
nlohmann::ordered_json frame_json(const Frame& frame);

struct PhysicalRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalRect&) const = default;
};

// Between a window's outer rectangle and the frame the user sees.
struct InvisibleBorders {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

// What the shell measures of a window, in physical pixels.
struct WindowMeasure {
  double scale = 1;        // physical pixels per css pixel
  PhysicalRect outer;      // outer position and outer size
  std::uint32_t inner_width = 0;   // the client area
  std::uint32_t inner_height = 0;
  InvisibleBorders borders;
};

// The outer rectangle less the invisible borders; a side that comes out at
// 0 or below is 0.
PhysicalRect visible_rect(const PhysicalRect& outer, const InvisibleBorders& borders);

// Physical to css pixels: each number divided by the scale.
Frame css_frame(const PhysicalRect& rect, double scale);

// A css length times the scale as a whole number: the nearest, halves away
// from zero, held within the type's range; not a number gives 0.
std::int32_t physical_position(double css, double scale);
std::uint32_t physical_length(double css, double scale);

// window_frame: the visible frame in css pixels.
plim::Result<Frame> window_frame(Shell& shell, const std::string& label);

// window_frame_set: the inner size first, then the outer position from
// fresh measurements, so that the visible frame lands on `frame` even when
// the invisible borders change with the size.
plim::Result<void> set_window_frame(Shell& shell, const std::string& label, const Frame& frame);

}  // namespace desktop
