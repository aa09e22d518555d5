#pragma once
// Which decoder reads a file, told by its first bytes and never by its name.
// Only the formats the page hands to the core's decoder are read; anything
// else has no decoder. A drawing (SVG) is an XML text whose first element is
// `svg` (drawing_prolog.h); compressed drawings are not read.

#include <cstddef>
#include <cstdint>
#include <span>

namespace brisol {

enum class PictureFormat { unknown, jpeg, png, tiff, bmp, svg };

// From the file's first bytes: at least 18 (fewer when the file is
// shorter), and for a drawing as far as its first element.
inline constexpr std::size_t picture_format_head = 64 * 1024;
PictureFormat picture_format(std::span<const std::uint8_t> head);

}  // namespace brisol
