#pragma once
// The rows of a JPEG as the format's own decoder gives them, past every
// warning it makes, for a picture the picture library gave up on: it stops
// at a hundred warnings, and a photograph with restart markers (as cameras
// write them) gives one for every interval past a cut, or for every
// interval past a damaged stretch whose marker was lost. The decoder itself
// goes on, picking up at the next marker and filling what has no data in
// grey, as the desktop's own decoders draw such a file. (This can go once
// the library lets its caller lift that limit.)
//
// The decoder is the one the picture library reads JPEG with, loaded
// beside it when first needed. Reads the open file through its own bounded
// source (pread, never the descriptor's position) and never past its end.
// Threads: any thread; each call has its own decoder. Failures are texts:
// the decoder's message when it cannot even begin (a header it cannot read).

#include <cstdint>
#include <string>
#include <vector>

#include "plim/result.h"

namespace brisol {

enum class JpegBands : std::uint8_t { grey = 1, rgb = 3, cmyk = 4 };

struct JpegRows {
  std::vector<std::uint8_t> pixels;  // width x height x bands, rows from the top
  std::uint32_t width = 0, height = 0;
  JpegBands bands = JpegBands::rgb;
  std::uint32_t decoded = 0;          // rows the decoder gave; the rest are grey
  std::vector<std::uint8_t> profile;  // the embedded colour profile, when there is one
};

// The picture decoded at 1/`shrink` of its size (1, 2, 4 or 8), as far as
// the decoder goes. `most_bytes` bounds the pixels (the memory guard's
// measure): a larger picture fails before anything is decoded.
plim::Result<JpegRows> jpeg_rows(int fd, std::uint64_t size, int shrink, std::uint64_t most_bytes);

}  // namespace brisol
