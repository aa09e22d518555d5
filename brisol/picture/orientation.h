#pragma once
// The EXIF orientation of a picture (tag 274 of the first image directory),
// read from the bytes by us rather than left to the picture library, so that
// only a lone SHORT of 1 to 8 turns a picture: any other type, count or value
// counts as 1 (upright).
//
// Pure readers over a ByteSource; they never fail, they answer 1.

#include <cstdint>

#include "brisol/picture/byte_source.h"

namespace brisol {

// From a JPEG's first Exif APP1 segment, looked for before the scan begins.
int jpeg_orientation(ByteSource& file);

// From a TIFF's first image directory (classic or BigTIFF).
int tiff_orientation(ByteSource& file);

}  // namespace brisol
