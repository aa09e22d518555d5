#pragma once
// Bitmaps built byte by byte for the tests: a file header, an info header of
// the size asked, optional masks and palette, then the pixel bytes as given.

#include <cstdint>
#include <string>
#include <vector>

namespace brisol::testing {

struct BmpRecipe {
  std::int32_t width = 1;
  std::int32_t height = 1;  // negative for rows from the top
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t header_size = 40;
  std::vector<std::uint32_t> masks;    // after a 40-byte header, or inside a longer one
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
  std::uint32_t colours_used = 0;
  std::vector<std::uint8_t> pixels;
};

inline void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

inline std::vector<std::uint8_t> bmp_file(const BmpRecipe& recipe) {
  std::vector<std::uint8_t> header;
  put32(header, recipe.header_size);
  put32(header, static_cast<std::uint32_t>(recipe.width));
  put32(header, static_cast<std::uint32_t>(recipe.height));
  put16(header, 1);
  put16(header, recipe.bits);
  put32(header, recipe.compression);
  put32(header, static_cast<std::uint32_t>(recipe.pixels.size()));
  put32(header, 2835);
  put32(header, 2835);
  put32(header, recipe.colours_used);
  put32(header, 0);
  if (recipe.header_size > 40) {
    for (std::uint32_t m : recipe.masks) put32(header, m);
    header.resize(recipe.header_size, 0);
  } else {
    for (std::uint32_t m : recipe.masks) put32(header, m);
  }
  for (std::uint32_t c : recipe.palette) put32(header, c);
  std::vector<std::uint8_t> file{'B', 'M'};
  put32(file, static_cast<std::uint32_t>(14 + header.size() + recipe.pixels.size()));
  put32(file, 0);
  put32(file, static_cast<std::uint32_t>(14 + header.size()));
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), recipe.pixels.begin(), recipe.pixels.end());
  return file;
}

}  // namespace brisol::testing
