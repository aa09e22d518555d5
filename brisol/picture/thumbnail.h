#pragma once
// Picture decoding for the thumbnail commands: the first frame of a JPEG,
// PNG, TIFF or BMP (a drawing, SVG, is drawn apart: drawing_child.h), turned upright by its EXIF orientation, refused when its
// full-size pixels would need more than half the machine's memory, shrunk by
// the format's own decoder where it can, scaled to exactly the size the
// chooser asks for, its embedded colour profile converted to sRGB, and
// handed back as straight (not premultiplied) RGBA. A picture cut short, as
// an interrupted copy leaves one, is drawn as far as its bytes go, the rest
// in the format's fill (a JPEG damaged on the way too, past the damage where
// its restart markers let the decoder pick up again); one that holds no row
// of its picture (its data stops where its pixels begin) fails as damaged.
//
// Threads: any thread may decode, and decodes run in parallel; each call
// opens and releases everything it uses, and nothing is remembered between
// calls. The picture library is started once, on first use, with its cache
// off and a small fixed number of worker threads.
//
// Failures are texts: the size and memory checks in their own words, the
// chooser's text unchanged, and every fault of the file or the library as
// "thumbnail: {path}: {message} (0x{code})" (see imaging_failure.h).

#include <cstdint>
#include <span>
#include <string>

#include "brisol/picture/fit.h"
#include "plim/result.h"

namespace brisol {

struct Picture {
  // The reply's bytes: 20 for its header (written by thumbnail_reply), then
  // width x height x 4 bytes of pixels, rows from the top, R, G, B, A.
  std::string storage;
  std::uint32_t width = 0, height = 0;                  // of the pixels, upright
  std::uint32_t natural_width = 0, natural_height = 0;  // the picture's own size, upright
  std::uint8_t gamut = 0;                               // 0: sRGB, always

  std::span<const std::uint8_t> pixels() const;
};

inline constexpr std::size_t thumbnail_header_size = 20;

// Decodes `path` at the size `choose` gives for its upright size; `total_memory`
// is the machine's, against which the memory guard measures. A drawing is
// drawn in a drawing child (drawing_child.h) at the size `choose_drawing`
// gives, when given, else `choose`: it may ask for more than the drawing's
// natural size, and the guard then measures the pixels drawn.
plim::Result<Picture> thumbnail(const std::string& path, const SizeChooser& choose, std::uint64_t total_memory,
                                const SizeChooser* choose_drawing = nullptr);

// The raw answer of the thumbnail commands: width, height, gamut, natural
// width and natural height as unsigned 32-bit little-endian numbers, then the
// pixels; one allocation of exactly 20 + width x height x 4 bytes.
std::string thumbnail_reply(Picture picture);

}  // namespace brisol
