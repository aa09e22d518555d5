#pragma once
// Thumbnail fits: how large a picture is drawn against the beam, the one
// length every thumbnail of the contact sheet is measured against.
//
// Pure double arithmetic, computed exactly as written so that the page's
// twin gives the same sizes bit for bit (both sides are tested against
// plim/twins/fit_cases.json). Nothing here allocates or keeps state; any
// thread may call it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "plim/result.h"

namespace brisol {

// The eight fit names, exact and case-sensitive.
inline constexpr std::string_view fit_names[] = {
    "RowFit", "ColumnFit", "SquareFit", "CircleFit", "DiamondFit", "ScaleFit", "LogFit", "AreaFit",
};

struct Fitted {
  std::uint32_t width = 1;   // 1 or more
  std::uint32_t height = 1;  // 1 or more
  double scale = 1;          // the factor applied to both sides, at most 1
};

// The measure a fit keeps the same, of a box w x h; none for an unknown name.
std::optional<double> fit_measure(std::string_view name, double width, double height);

// The fitted size of a width x height picture against `beam`; the screen
// counts only for "ScaleFit" and "LogFit".
plim::Result<Fitted> fit(std::string_view name, std::uint32_t width, std::uint32_t height, std::uint32_t beam,
                         std::uint32_t screen_width, std::uint32_t screen_height);

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// What a thumbnail is fitted with: the fit, the beam in css pixels, the
// screen, and the backing pixels per css pixel (finite and above 0).
struct RenderFit {
  std::string fit;
  std::uint32_t beam = 0;
  std::uint32_t screen_width = 0;
  std::uint32_t screen_height = 0;
  double backing_per_css = 1;
};

// The size at which `thumbnail_render` decodes an upright picture: the fit
// in backing pixels, never larger than the picture itself.
plim::Result<PictureSize> render_size(PictureSize upright, const RenderFit& request);

// The size at which `thumbnail_natural` decodes: the picture's own.
plim::Result<PictureSize> natural_size(PictureSize upright);

// A drawing's size times `scale` (finite and above 0): each side rounded,
// halves away from zero, at least 1 and at most 4294967295.
plim::Result<PictureSize> scaled_size(PictureSize upright, double scale);

// Given the upright size of a picture, the upright size to decode it at (no
// side larger than the picture's), or a failure text.
using SizeChooser = std::function<plim::Result<PictureSize>(PictureSize upright)>;

}  // namespace brisol
