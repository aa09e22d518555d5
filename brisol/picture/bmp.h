#pragma once
// Windows and OS/2 bitmaps (BMP), read by us: the picture library has no
// loader of its own for them, and the one it would borrow is a whole second
// imaging suite that it marks as unsafe for untrusted files.
//
// Every bit depth of the format (1, 4, 8 with a palette; 16, 24, 32 with or
// without bit masks), RLE4 and RLE8, top-down and bottom-up rows, the
// alpha mask of the later headers. Embedded JPEG or PNG, the OS/2 Huffman
// and RLE24 codings are refused. Reads through a ByteSource and never past
// it; failures are texts ("the header ...").
//
// Pixel data that ends early, as an interrupted copy leaves it, is drawn as
// far as it goes: its whole rows (runs: every pixel they reach, once that is
// a row's worth), the rest as the desktop's own decoder leaves it, black, or
// clear when the pixels carry alpha or have 32 bits. Data that holds less
// than a row fails.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "brisol/picture/byte_source.h"
#include "plim/result.h"

namespace brisol {

struct BmpLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool top_down = false;
  std::uint16_t bits = 0;                            // per pixel
  std::uint32_t compression = 0;                     // 0 none, 1 RLE8, 2 RLE4, 3 or 6 bit masks
  std::uint64_t pixels_at = 0;                       // where the pixel data begins
  std::array<std::uint32_t, 4> masks{};              // red, green, blue, alpha (16 and 32 bits)
  std::vector<std::array<std::uint8_t, 3>> palette;  // R, G, B
  bool alpha = false;  // the pixels carry alpha (an alpha mask, RLE's skipped pixels, 32 bits cut short)
};

// The header: the picture's size and how its pixels are stored.
plim::Result<BmpLayout> bmp_layout(ByteSource& file);

// The pixels, rows from the top: R, G, B and, when `layout.alpha`, A.
// `out` receives width x height x (3 or 4) bytes.
plim::Result<void> bmp_pixels(ByteSource& file, const BmpLayout& layout, std::vector<std::uint8_t>& out);

}  // namespace brisol
