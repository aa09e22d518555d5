#pragma once
// Which decoder reads a file, told by its first bytes and never by its name.
// Only the formats the page hands to the core's decoder are read; anything
// else has no decoder.

#include <cstdint>
#include <span>

namespace brisol {

enum class PictureFormat { unknown, jpeg, png, tiff, bmp };

// From at least the file's first 12 bytes (fewer when the file is shorter).
PictureFormat picture_format(std::span<const std::uint8_t> head);

}  // namespace brisol
