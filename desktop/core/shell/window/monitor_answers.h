#pragma once
// The monitor and cursor answers of the shell, made from GDK's logical
// geometry: the page takes physical pixels and divides by the scale itself.
// No GTK here.

#include <cstdint>
#include <nlohmann/json.hpp>

namespace desktop::shell {

// A rectangle in GDK's logical pixels.
struct LogicalRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// {x, y, width, height, work: {x, y, width, height}, scale}, the rectangles
// in physical pixels.
nlohmann::ordered_json monitor_json(const LogicalRect& geometry, const LogicalRect& work, int scale);

// {x, y} in physical pixels, from a point in logical pixels as GDK reads
// it: a fraction where the pointer lies between two logical pixels, so that
// the physical pixel comes back exactly (345 at scale 2 is 172.5, not 172).
nlohmann::ordered_json point_json(double x, double y, int scale);

}  // namespace desktop::shell
