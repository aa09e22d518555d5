#pragma once
// One drawing read and drawn by the drawing library, as the drawing child
// does it (and the benchmark's anchor, in its own process). The drawing is
// read from its bytes alone, with no file name to resolve references
// against: the library then reaches no file and no address, and only the
// pictures the drawing holds itself (`data:` addresses) are drawn. Lengths
// in absolute units count 96 pixels to the inch, as on the web.
//
// Threads: one drawing is used by one thread at a time. Errors: a
// DrawingFault with the library's own text, or the memory kind when it ran
// out of memory.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "brisol/picture/drawing_frames.h"
#include "brisol/picture/fit.h"

namespace brisol {

struct DrawingFault {
  RefusalKind kind = RefusalKind::library;
  std::string text;
};

// What a drawing without a width, a height or a view box measures, the
// size the web gives a picture that says none.
inline constexpr PictureSize sizeless_drawing{300, 150};

class HeldDrawing {
 public:
  HeldDrawing(HeldDrawing&&) noexcept;
  HeldDrawing& operator=(HeldDrawing&&) noexcept;
  ~HeldDrawing();

  // Reads the drawing (the library must be loaded: rsvg_api.h).
  static std::expected<HeldDrawing, DrawingFault> read(std::span<const std::uint8_t> bytes);

  // Its own size in pixels: its width and height, else its view box's, else
  // sizeless_drawing; each side rounded, and at least 1 when above 0.
  PictureSize natural_size() const;

  // Draws it over `size`, as straight RGBA into `into` (width x height x 4
  // bytes); a drawing that draws nothing leaves every pixel clear.
  std::expected<void, DrawingFault> draw(PictureSize size, std::span<std::uint8_t> into) const;

 private:
  struct Handle;
  explicit HeldDrawing(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

// Premultiplied 32-bit pixels in the machine's order (the library's) made
// straight RGBA, in place.
void straighten_pixels(std::span<std::uint8_t> pixels);

}  // namespace brisol
