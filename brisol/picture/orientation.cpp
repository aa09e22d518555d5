#include "brisol/picture/orientation.h"

#include <array>

namespace brisol {
namespace {

constexpr std::uint16_t orientation_tag = 274;
constexpr std::uint16_t short_type = 3;

int orientation_value(std::optional<std::uint16_t> value) {
  return value && *value >= 1 && *value <= 8 ? *value : 1;
}

}  // namespace

int tiff_orientation(ByteSource& tiff) {
  std::array<std::uint8_t, 4> head{};
  if (!tiff.read(0, head)) return 1;
  bool big_endian = false;
  if (head[0] == 'I' && head[1] == 'I') {
    big_endian = false;
  } else if (head[0] == 'M' && head[1] == 'M') {
    big_endian = true;
  } else {
    return 1;
  }
  const auto version = tiff.u16(2, big_endian);
  if (version == 42) {
    const auto directory = tiff.u32(4, big_endian);
    if (!directory) return 1;
    const auto count = tiff.u16(*directory, big_endian);
    if (!count) return 1;
    // The directory in one read: a file may be slow to ask many times.
    auto block = tiff.bytes(std::uint64_t{*directory} + 2, 12 * std::uint64_t{*count});
    if (!block) return 1;
    MemoryBytes entries(*block);
    for (std::uint32_t i = 0; i < *count; ++i) {
      const std::uint64_t entry = 12 * std::uint64_t{i};
      if (entries.u16(entry, big_endian) != orientation_tag) continue;
      if (entries.u16(entry + 2, big_endian) != short_type || entries.u32(entry + 4, big_endian) != 1u)
        return 1;
      return orientation_value(entries.u16(entry + 8, big_endian));
    }
    return 1;
  }
  if (version == 43) {  // BigTIFF: 8-byte offsets and counts, 20-byte entries
    if (tiff.u16(4, big_endian) != 8u) return 1;
    const auto directory = tiff.u64(8, big_endian);
    if (!directory || *directory > UINT64_MAX - 8) return 1;
    const auto count = tiff.u64(*directory, big_endian);
    if (!count || *count > tiff.size() / 20) return 1;
    auto block = tiff.bytes(*directory + 8, 20 * *count);
    if (!block) return 1;
    MemoryBytes entries(*block);
    for (std::uint64_t i = 0; i < *count; ++i) {
      const std::uint64_t entry = 20 * i;
      if (entries.u16(entry, big_endian) != orientation_tag) continue;
      if (entries.u16(entry + 2, big_endian) != short_type || entries.u64(entry + 4, big_endian) != 1u)
        return 1;
      return orientation_value(entries.u16(entry + 12, big_endian));
    }
  }
  return 1;
}

int jpeg_orientation(ByteSource& jpeg) {
  if (jpeg.u8(0) != 0xFF || jpeg.u8(1) != 0xD8) return 1;
  std::uint64_t at = 2;
  for (int segments = 0; segments < 4096; ++segments) {
    if (jpeg.u8(at) != 0xFF) return 1;
    std::optional<std::uint8_t> marker;
    do {  // fill bytes may stand before a marker
      marker = jpeg.u8(++at);
    } while (marker == 0xFF);
    if (!marker) return 1;
    ++at;
    if (*marker == 0xD9 || *marker == 0xDA) return 1;  // the end, or the scan: no Exif before it
    if (*marker == 0x01 || (*marker >= 0xD0 && *marker <= 0xD7)) continue;  // no length
    const auto length = jpeg.u16(at, true);
    if (!length || *length < 2) return 1;
    if (*marker == 0xE1 && *length >= 8) {
      std::array<std::uint8_t, 6> name{};
      if (jpeg.read(at + 2, name) && name == std::array<std::uint8_t, 6>{'E', 'x', 'i', 'f', 0, 0}) {
        WindowBytes exif(jpeg, at + 8, *length - 8u);
        return tiff_orientation(exif);
      }
    }
    at += *length;
  }
  return 1;
}

}  // namespace brisol
