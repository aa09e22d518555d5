/*
 * Reads frames from JSON, converts between css and physical pixels, and gets or sets a window's
 * visible frame through the Shell. Getting takes the borders off the measured outer rectangle and
 * divides by the scale. Setting multiplies by the scale, resizes the client area, measures again
 * and only then moves the window.
 */
#include "desktop/core/windows/window_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "desktop/core/windows/shell.h"

namespace desktop {
namespace {

// The order counts: it is the order of the numbers in an array frame and the order in which fields
// are checked.
constexpr const char* frame_keys[] = {"x", "y", "width", "height"};

// Text for an error message. Invalid UTF-8 is replaced because dump would otherwise throw on it,
// and a text over 60 bytes keeps its first 57 and gets three dots.
std::string shown(const nlohmann::json& value) {
  std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  return text;
}

Frame from_numbers(const double (&n)[4]) { return {n[0], n[1], n[2], n[3]}; }

// The nearest whole number, halves away from zero, held within [low, high];
// not a number gives 0.
template <class Int>
Int whole(double value) {
  // Tested first because every comparison with a NaN is false, so it would slip past both limits
  // to the cast.
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  constexpr auto low = std::numeric_limits<Int>::min();
  constexpr auto high = std::numeric_limits<Int>::max();
  // The limits are compared as doubles before the cast, since casting a double outside the
  // integer's range is undefined. For an unsigned type -11 stops here and gives 0.
  if (rounded <= static_cast<double>(low)) return low;
  if (rounded >= static_cast<double>(high)) return high;
  return static_cast<Int>(rounded);
}

// A plain unsigned a - b would wrap to a huge length when b is larger.
std::uint32_t less_or_zero(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0; }

}  // namespace

plim::Result<Frame> frame_from_json(const nlohmann::json& value) {
  double numbers[4] = {};
  if (value.is_object()) {
    for (std::size_t i = 0; i < 4; ++i) {
      auto found = value.find(frame_keys[i]);
      // The first field at fault ends the reading, so {"x":1} is reported as lacking y although
      // width and height are absent too.
      if (found == value.end()) return plim::failure(fmt::format("has no field {}", frame_keys[i]));
      if (!found->is_number()) {
        return plim::failure(fmt::format("must have a number as {}, not {}", frame_keys[i], shown(*found)));
      }
      numbers[i] = found->get<double>();
    }
    return from_numbers(numbers);
  }
  if (value.is_array() && value.size() == 4) {
    for (std::size_t i = 0; i < 4; ++i) {
      if (!value[i].is_number()) {
        return plim::failure(fmt::format("must have a number as {}, not {}", frame_keys[i], shown(value[i])));
      }
      numbers[i] = value[i].get<double>();
    }
    return from_numbers(numbers);
  }
  return plim::failure(
      fmt::format("must be a frame (x, y, width and height, or an array of four numbers), not {}", shown(value)));
}

nlohmann::ordered_json frame_json(const Frame& frame) {
  return {{"x", frame.x}, {"y", frame.y}, {"width", frame.width}, {"height", frame.height}};
}

PhysicalRect visible_rect(const PhysicalRect& outer, const InvisibleBorders& borders) {
  // Lengths arrive as 64-bit differences: 816 - 8 - 8 gives 800, while 10 - 8 - 8 = -6 gives 0
  // instead of wrapping.
  const auto side = [](std::int64_t length) {
    if (length <= 0) return std::uint32_t{0};
    return length >= std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                              : static_cast<std::uint32_t>(length);
  };
  const auto position = [](std::int64_t at) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(at, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
  };
  return {position(std::int64_t{outer.x} + borders.left), position(std::int64_t{outer.y} + borders.top),
          side(std::int64_t{outer.width} - borders.left - borders.right),
          side(std::int64_t{outer.height} - borders.top - borders.bottom)};
}

Frame css_frame(const PhysicalRect& rect, double scale) {
  return {rect.x / scale, rect.y / scale, rect.width / scale, rect.height / scale};
}

std::int32_t physical_position(double css, double scale) { return whole<std::int32_t>(css * scale); }
std::uint32_t physical_length(double css, double scale) { return whole<std::uint32_t>(css * scale); }

plim::Result<Frame> window_frame(Shell& shell, const std::string& label) {
  auto measure = shell.window_measure(label);
  if (!measure) return plim::failure(std::move(measure.error()));
  return css_frame(visible_rect(measure->outer, measure->borders), measure->scale);
}

plim::Result<void> set_window_frame(Shell& shell, const std::string& label, const Frame& frame) {
  auto before = shell.window_measure(label);
  if (!before) return plim::failure(std::move(before.error()));
  const double scale = before->scale;
  const PhysicalRect visible = visible_rect(before->outer, before->borders);
  // What the visible frame has beyond the client area, such as a title bar. With a visible height
  // of 630 around an inner 600, dh is 30, so a wanted height of 768 asks for an inner height of
  // 738.
  const std::uint32_t dw = less_or_zero(visible.width, before->inner_width);
  const std::uint32_t dh = less_or_zero(visible.height, before->inner_height);
  const std::uint32_t width = physical_length(frame.width, scale);
  const std::uint32_t height = physical_length(frame.height, scale);
  auto sized = shell.window_set_inner_size(label, less_or_zero(width, dw), less_or_zero(height, dh));
  // A failed resize returns before any move. If a later step fails, the new size stays, as nothing
  // here undoes it.
  if (!sized) return sized;

  const std::int64_t x = physical_position(frame.x, scale);
  const std::int64_t y = physical_position(frame.y, scale);
  auto after = shell.window_measure(label);
  if (!after) return plim::failure(std::move(after.error()));
  const PhysicalRect visible_after = visible_rect(after->outer, after->borders);
  const auto held = [](std::int64_t at) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(at, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
  };
  // outer.x - visible_after.x is minus the left border, normally: a wanted x of 100 with a border
  // of 7 puts the outer edge at 93. The sum is 64-bit and held, as the wanted position may already
  // sit at a 32-bit limit.
  return shell.window_set_outer_position(label, held(x + after->outer.x - visible_after.x),
                                         held(y + after->outer.y - visible_after.y));
}

}  // namespace desktop
