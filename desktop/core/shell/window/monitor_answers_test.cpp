#include "desktop/core/shell/window/monitor_answers.h"

#include <gtest/gtest.h>

namespace desktop::shell {
namespace {

TEST(MonitorAnswers, are_physical_pixels_in_the_pages_order) {
  EXPECT_EQ(
      monitor_json({0, 0, 1920, 1080}, {0, 32, 1920, 1048}, 1).dump(),
      R"({"x":0,"y":0,"width":1920,"height":1080,"work":{"x":0,"y":32,"width":1920,"height":1048},"scale":1})");
  // At scale 2 GDK's logical pixels are half the screen's.
  EXPECT_EQ(
      monitor_json({-960, 0, 960, 540}, {-960, 20, 960, 520}, 2).dump(),
      R"({"x":-1920,"y":0,"width":1920,"height":1080,"work":{"x":-1920,"y":40,"width":1920,"height":1040},"scale":2})");
  // Far-off monitors do not wrap.
  EXPECT_EQ(monitor_json({2'000'000'000, 0, 1, 1}, {0, 0, 1, 1}, 2)["x"], 4'000'000'000LL);
}

TEST(MonitorAnswers, a_cursor_is_a_physical_point) {
  EXPECT_EQ(point_json(345, 234, 1).dump(), R"({"x":345,"y":234})");
  EXPECT_EQ(point_json(-5, 7, 2).dump(), R"({"x":-10,"y":14})");
  EXPECT_EQ(point_json(3, 4, 0).dump(), R"({"x":3,"y":4})");  // no scale counts as 1
}

// GDK reads the pointer in logical pixels with the fraction kept; every
// physical pixel must come back as itself, the odd ones at scale 2 too.
TEST(MonitorAnswers, a_cursor_comes_back_to_its_own_pixel_at_every_scale) {
  for (const int scale : {1, 2, 3}) {
    for (const int pixel : {-1921, -3, -1, 0, 1, 2, 3, 345, 1079, 1919, 3839, 7681}) {
      const double logical = static_cast<double>(pixel) / scale;
      const auto point = point_json(logical, logical, scale);
      EXPECT_EQ(point["x"], pixel) << "scale " << scale;
      EXPECT_EQ(point["y"], pixel) << "scale " << scale;
    }
  }
  EXPECT_EQ(point_json(172.5, 117.5, 2).dump(), R"({"x":345,"y":235})");
}

}  // namespace
}  // namespace desktop::shell
