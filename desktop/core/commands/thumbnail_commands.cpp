// The thumbnail commands: a picture decoded at the size a fit gives for the
// contact sheet (thumbnail_render) or at its own size (thumbnail_natural),
// answered as raw bytes: a 20-byte header, then RGBA pixels. The page may
// ask for a gamut; the answer is sRGB whatever it asks. Drawings (SVG) are
// drawn in a drawing child, never in this process.
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <string_view>

#include "brisol/machine/memory.h"
#include "brisol/picture/thumbnail.h"
#include "desktop/core/commands/command_modules.h"

namespace desktop {
namespace {

// Whether the text is white space alone (Unicode's White_Space, as a trim
// of the path would remove).
bool blank(std::string_view text) {
  std::size_t at = 0;
  auto next_is = [&](std::string_view piece) {
    if (text.substr(at, piece.size()) != piece) return false;
    at += piece.size();
    return true;
  };
  while (at < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
      ++at;
      continue;
    }
    if (next_is("\u0085") || next_is("\u00A0") || next_is("\u1680") || next_is("\u2028") ||
        next_is("\u2029") || next_is("\u202F") || next_is("\u205F") || next_is("\u3000")) {
      continue;
    }
    if (text.substr(at, 2) == "\xE2\x80" && at + 2 < text.size() &&
        static_cast<unsigned char>(text[at + 2]) >= 0x80 &&
        static_cast<unsigned char>(text[at + 2]) <= 0x8A) {
      at += 3;  // U+2000 to U+200A
      continue;
    }
    return false;
  }
  return true;
}

// A number as plain decimal digits, never with an exponent ("0.0000001").
std::string decimal(double value) {
  char text[400];
  auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  if (error != std::errc()) return fmt::format("{}", value);
  return std::string(text, end);
}

Answer picture_answer(plim::Result<brisol::Picture> picture) {
  if (!picture) return answer_failure(std::move(picture.error()));
  return answer_raw(brisol::thumbnail_reply(std::move(*picture)));
}

Answer thumbnail_render(Call& c) {
  brisol::RenderFit request;
  const std::string path = c.text("path");
  request.fit = c.text("fit");
  request.beam = c.unsigned32("beam");
  request.screen_width = c.unsigned32("screenWidth");
  request.screen_height = c.unsigned32("screenHeight");
  request.backing_per_css = c.number("backingPerCss");
  c.text("gamut");
  if (!c.ok()) return c.refusal();
  if (blank(path)) return answer_failure("thumbnail_render: expected a path");
  if (!std::isfinite(request.backing_per_css) || !(request.backing_per_css > 0)) {
    return answer_failure("thumbnail_render: expected backing pixels per css pixel above zero: " +
                          decimal(request.backing_per_css));
  }
  return picture_answer(brisol::thumbnail(
      path, [&](brisol::PictureSize upright) { return brisol::render_size(upright, request); },
      brisol::total_memory()));
}

// A drawing is drawn at its natural size times "scale" (so that the table
// can ask for more pixels as it zooms in); a raster picture ignores it.
Answer thumbnail_natural(Call& c) {
  const std::string path = c.text("path");
  c.text("gamut");
  const double scale = c.optional_number("scale").value_or(1);
  if (!c.ok()) return c.refusal();
  if (blank(path)) return answer_failure("thumbnail_natural: expected a path");
  if (!std::isfinite(scale) || !(scale > 0)) {
    return answer_failure("thumbnail_natural: expected a scale above zero: " + decimal(scale));
  }
  const brisol::SizeChooser scaled = [scale](brisol::PictureSize natural) { return brisol::scaled_size(natural, scale); };
  return picture_answer(brisol::thumbnail(path, brisol::natural_size, brisol::total_memory(), &scaled));
}

}  // namespace

std::vector<CommandRow> thumbnail_commands() {
  return {
      {"thumbnail_render", Runs::Async, thumbnail_render},
      {"thumbnail_natural", Runs::Async, thumbnail_natural},
  };
}

}  // namespace desktop
