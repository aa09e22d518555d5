/*
 * Sizes a thumbnail by comparing one measure of the picture with the same measure of a 4:3 box
 * built from the beam. The fit name picks the measure, and the ratio, bounded or mixed with the
 * screen for some names, becomes one scale for both sides. render_size takes that result into
 * backing pixels and caps it at the picture, while natural_size and scaled_size leave the fit out.
 */
#include "brisol/picture/fit.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace brisol {
namespace {

// 2^32 - 1, which a double holds exactly, so a side held to it converts to 32 bits without
// overflow.
constexpr double largest_side = 4294967295.0;

// Halves away from zero, then held between 1 and the largest 32-bit side.
double side_of(double side) { return std::min(std::max(std::round(side), 1.0), largest_side); }

}  // namespace

std::optional<double> fit_measure(std::string_view name, double width, double height) {
  if (name == "RowFit") return height;
  if (name == "ColumnFit") return width;
  if (name == "SquareFit") return std::max(width, height);
  if (name == "CircleFit") return std::sqrt(width * width + height * height);
  if (name == "DiamondFit" || name == "ScaleFit" || name == "LogFit") return width + height;
  if (name == "AreaFit") return std::sqrt(width * height);
  return std::nullopt;
}

plim::Result<Fitted> fit(std::string_view name, std::uint32_t width, std::uint32_t height, std::uint32_t beam,
                         std::uint32_t screen_width, std::uint32_t screen_height) {
  // Zeros are refused first, as they would end up as divisors below; an unknown name is reported
  // last.
  if (width == 0 || height == 0 || beam == 0) {
    return plim::failure(
        fmt::format("fit: expected a width, height and beam of at least 1: {}, {}, {}", width, height, beam));
  }
  const bool by_screen = name == "ScaleFit" || name == "LogFit";
  if (by_screen && (screen_width == 0 || screen_height == 0)) {
    return plim::failure(fmt::format("fit: expected the screen's width and height for {}: {}, {}", name,
                                     screen_width, screen_height));
  }
  const double w = width;
  const double h = height;
  const double b = beam;
  // A landscape box in the 4:3 shape, turned upright for rows.
  const double box_width = name == "RowFit" ? 0.75 * b : b;
  const double box_height = name == "RowFit" ? b : 0.75 * b;
  const auto r = fit_measure(name, box_width, box_height);
  const auto p = fit_measure(name, w, h);
  if (!r || !p) return plim::failure(fmt::format("fit: no fit named {}", name));

  const double s = static_cast<double>(screen_width) + static_cast<double>(screen_height);
  const double longer = std::max(w, h);
  double scale = 0;
  if (name == "RowFit" || name == "ColumnFit" || name == "AreaFit") {
    // The second bound keeps the longer side within five beams: 12000 x 100 at beam 120 takes
    // 0.05, not 1.2.
    scale = std::min(*r / *p, 5 * b / longer);
  } else if (name == "ScaleFit") {
    // The floor is half a beam: 100 x 50 at beam 120 on 1920 x 1080 takes 0.6, not 210 / 3000.
    scale = std::max(*r / s, 0.5 * b / longer);
  } else if (name == "LogFit") {
    scale = *r * std::sqrt(*p / s) / *p;
  } else {
    scale = *r / *p;
  }
  scale = std::min(scale, 1.0);  // a fit never enlarges a picture

  return Fitted{static_cast<std::uint32_t>(side_of(w * scale)),
                static_cast<std::uint32_t>(side_of(h * scale)), scale};
}

plim::Result<PictureSize> render_size(PictureSize upright, const RenderFit& request) {
  auto fitted = fit(request.fit, upright.width, upright.height, request.beam, request.screen_width,
                    request.screen_height);
  if (!fitted) return plim::failure(std::move(fitted.error()));
  const double backing = request.backing_per_css;
  const double bw = std::max(std::round(fitted->width * backing), 1.0);
  const double bh = std::max(std::round(fitted->height * backing), 1.0);
  const double w = upright.width;
  const double h = upright.height;
  // This also keeps a huge backing factor away from the integer conversion.
  if (std::max(bw, bh) >= std::max(w, h)) return upright;  // never decoded larger
  auto held = [](double side) { return static_cast<std::uint32_t>(std::clamp(side, 0.0, largest_side)); };
  return PictureSize{held(std::min(w, bw)), held(std::min(h, bh))};
}

plim::Result<PictureSize> natural_size(PictureSize upright) { return upright; }

// Unlike render_size, this may exceed the picture: 8 x 4 times 2.5 is 20 x 10.
plim::Result<PictureSize> scaled_size(PictureSize upright, double scale) {
  return PictureSize{static_cast<std::uint32_t>(side_of(upright.width * scale)),
                     static_cast<std::uint32_t>(side_of(upright.height * scale))};
}

}  // namespace brisol
