#include "desktop/core/shell/monitor_answers.h"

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

}  // namespace
}  // namespace desktop::shell
