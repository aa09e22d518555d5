#include "desktop/core/shell/window/monitor_answers.h"

#include <algorithm>
#include <cmath>

namespace desktop::shell {
namespace {

std::int64_t physical(int logical, int scale) { return std::int64_t{logical} * std::max(1, scale); }

nlohmann::ordered_json rect_json(const LogicalRect& rect, int scale) {
  return {{"x", physical(rect.x, scale)},
          {"y", physical(rect.y, scale)},
          {"width", physical(rect.width, scale)},
          {"height", physical(rect.height, scale)}};
}

}  // namespace

nlohmann::ordered_json monitor_json(const LogicalRect& geometry, const LogicalRect& work, int scale) {
  nlohmann::ordered_json monitor = rect_json(geometry, scale);
  monitor["work"] = rect_json(work, scale);
  monitor["scale"] = std::max(1, scale);
  return monitor;
}

nlohmann::ordered_json point_json(double x, double y, int scale) {
  // GDK divided the server's whole pixels by the scale; one rounding of the
  // product undoes that, where rounding the logical value first would not.
  const double factor = std::max(1, scale);
  return {{"x", std::llround(x * factor)}, {"y", std::llround(y * factor)}};
}

}  // namespace desktop::shell
