#include "brisol/picture/bmp.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>

namespace brisol {
namespace {

constexpr std::uint32_t none = 0, rle8 = 1, rle4 = 2, bit_masks = 3, alpha_bit_masks = 6;

plim::Result<BmpLayout> bad(std::string what) { return plim::failure("the header " + what); }

// One channel of a masked pixel, widened to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t top = 0;  // the largest value under the mask

  explicit Channel(std::uint32_t m) : mask(m) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    top = mask >> shift;
  }
  std::uint8_t of(std::uint32_t pixel) const {
    if (mask == 0) return 0;
    const std::uint64_t value = (pixel & mask) >> shift;
    return static_cast<std::uint8_t>((value * 255 + top / 2) / top);
  }
};

bool contiguous(std::uint32_t mask) {
  if (mask == 0) return true;
  const std::uint32_t shifted = mask >> std::countr_zero(mask);
  return (shifted & (shifted + 1)) == 0;
}

}  // namespace

plim::Result<BmpLayout> bmp_layout(ByteSource& file) {
  if (file.u8(0) != 'B' || file.u8(1) != 'M') return bad("does not begin with BM");
  const auto pixels_at = file.u32(10, false);
  const auto header_size = file.u32(14, false);
  if (!pixels_at || !header_size) return bad("ends early");
  BmpLayout layout;
  layout.pixels_at = *pixels_at;
  std::uint64_t palette_at = 14 + std::uint64_t{*header_size};
  std::uint32_t colours_used = 0;
  std::size_t entry_size = 4;

  if (*header_size == 12) {  // OS/2 1.x and Windows 2.x
    const auto width = file.u16(18, false), height = file.u16(20, false), bits = file.u16(24, false);
    if (!width || !height || !bits) return bad("ends early");
    layout.width = *width;
    layout.height = *height;
    layout.bits = *bits;
    entry_size = 3;
  } else if (*header_size == 16 || *header_size >= 40) {
    const auto width = file.u32(18, false), height = file.u32(22, false);
    const auto bits = file.u16(28, false);
    if (!width || !height || !bits) return bad("ends early");
    const auto signed_width = static_cast<std::int32_t>(*width);
    const auto signed_height = static_cast<std::int32_t>(*height);
    if (signed_width <= 0) return bad(fmt::format("gives a width of {}", signed_width));
    if (signed_height == INT32_MIN) return bad(fmt::format("gives a height of {}", signed_height));
    layout.width = static_cast<std::uint32_t>(signed_width);
    layout.top_down = signed_height < 0;
    layout.height = static_cast<std::uint32_t>(signed_height < 0 ? -signed_height : signed_height);
    layout.bits = *bits;
    if (*header_size >= 40) {
      const auto compression = file.u32(30, false);
      const auto used = file.u32(46, false);
      if (!compression || !used) return bad("ends early");
      layout.compression = *compression;
      colours_used = *used;
      if (*header_size == 64 && (layout.compression == 3 || layout.compression == 4)) {
        return bad("asks for an OS/2 coding that is not read");  // Huffman 1D, RLE24
      }
      if (layout.compression == bit_masks || layout.compression == alpha_bit_masks) {
        // The masks follow a 40-byte header, or stand inside a longer one.
        const int count = layout.compression == alpha_bit_masks || *header_size >= 56 ? 4 : 3;
        for (int i = 0; i < count; ++i) {
          const auto mask = file.u32(54 + 4 * static_cast<std::uint64_t>(i), false);
          if (!mask) return bad("ends early");
          layout.masks[static_cast<std::size_t>(i)] = *mask;
        }
        if (*header_size == 40) palette_at += 4 * static_cast<std::uint64_t>(count);
      }
    }
  } else {
    return bad(fmt::format("has a size of {}, which no bitmap has", *header_size));
  }
  if (layout.width == 0 || layout.height == 0) {
    return bad(fmt::format("gives a size of {} by {}", layout.width, layout.height));
  }

  const std::uint16_t bits = layout.bits;
  switch (layout.compression) {
    case none:
      if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return bad(fmt::format("gives {} bits a pixel", bits));
      }
      if (bits == 16) layout.masks = {0x7C00, 0x03E0, 0x001F, 0};
      if (bits == 24 || bits == 32) layout.masks = {0xFF0000, 0xFF00, 0xFF, 0};
      break;
    case rle8:
    case rle4:
      if (bits != (layout.compression == rle8 ? 8 : 4)) return bad("pairs a run coding with another depth");
      if (layout.top_down) return bad("gives run-coded rows from the top");
      layout.alpha = true;  // pixels the runs skip stay transparent
      break;
    case bit_masks:
    case alpha_bit_masks:
      if (bits != 16 && bits != 32) return bad(fmt::format("gives bit masks for {} bits a pixel", bits));
      for (std::uint32_t mask : layout.masks) {
        if (!contiguous(mask)) return bad(fmt::format("gives a broken bit mask {:#x}", mask));
      }
      layout.alpha = layout.masks[3] != 0;
      break;
    default:
      return bad(fmt::format("asks for coding {}, which is not read", layout.compression));
  }

  // A 32-bit picture cut short is clear where its rows are missing, as the
  // desktop's own decoder leaves it; the rows it holds stay opaque.
  if (bits == 32 && !layout.alpha) {
    const std::uint64_t stride = std::uint64_t{layout.width} * 4;
    const std::uint64_t held = layout.pixels_at > file.size() ? 0 : (file.size() - layout.pixels_at) / stride;
    layout.alpha = held < layout.height;
  }

  if (bits <= 8) {
    const std::uint32_t full = 1u << bits;
    const std::uint32_t count = colours_used == 0 ? full : std::min(colours_used, full);
    auto entries = file.bytes(palette_at, std::uint64_t{count} * entry_size);
    if (!entries) return bad("ends inside the palette");
    layout.palette.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* e = entries->data() + std::size_t{i} * entry_size;
      layout.palette.push_back({e[2], e[1], e[0]});
    }
  }
  return layout;
}

namespace {

struct Writer {
  const BmpLayout& layout;
  std::vector<std::uint8_t>& out;
  std::size_t bands;

  // Row y as stored (from the bottom unless top-down) to its place from the top.
  std::uint8_t* pixel(std::uint32_t stored_row, std::uint32_t x) {
    const std::uint32_t row = layout.top_down ? stored_row : layout.height - 1 - stored_row;
    return out.data() + (std::size_t{row} * layout.width + x) * bands;
  }
  void index(std::uint32_t stored_row, std::uint32_t x, std::uint32_t i) {
    std::uint8_t* p = pixel(stored_row, x);
    if (i < layout.palette.size()) {
      p[0] = layout.palette[i][0];
      p[1] = layout.palette[i][1];
      p[2] = layout.palette[i][2];
    } else {
      p[0] = p[1] = p[2] = 0;  // an index past the palette: black
    }
    if (bands == 4) p[3] = 255;
  }
};

plim::Result<void> plain_pixels(ByteSource& file, const BmpLayout& layout, Writer& put) {
  const std::uint64_t stride = (std::uint64_t{layout.bits} * layout.width + 31) / 32 * 4;
  // Data cut short gives the whole rows it holds, in the order they are
  // stored; a row it holds only part of is left as the rest.
  const std::uint64_t held = layout.pixels_at > file.size() ? 0 : (file.size() - layout.pixels_at) / stride;
  if (held == 0) return plim::failure("the pixel data ends early");
  const auto rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(held, layout.height));
  const Channel red(layout.masks[0]), green(layout.masks[1]), blue(layout.masks[2]), alpha(layout.masks[3]);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(stride));
  for (std::uint32_t y = 0; y < rows; ++y) {
    if (!file.read(layout.pixels_at + stride * y, row)) return plim::failure("the pixel data cannot be read");
    for (std::uint32_t x = 0; x < layout.width; ++x) {
      if (layout.bits <= 8) {
        const std::uint32_t bit = x * layout.bits;
        const std::uint32_t byte = row[bit / 8];
        const std::uint32_t i = (byte >> (8 - layout.bits - bit % 8)) & ((1u << layout.bits) - 1);
        put.index(y, x, i);
        continue;
      }
      const std::uint8_t* b = row.data() + std::size_t{x} * (layout.bits / 8);
      std::uint32_t value = b[0] | (std::uint32_t{b[1]} << 8);
      if (layout.bits >= 24) value |= std::uint32_t{b[2]} << 16;
      if (layout.bits == 32) value |= std::uint32_t{b[3]} << 24;
      std::uint8_t* p = put.pixel(y, x);
      p[0] = red.of(value);
      p[1] = green.of(value);
      p[2] = blue.of(value);
      if (put.bands == 4) p[3] = layout.masks[3] != 0 ? alpha.of(value) : 255;
    }
  }
  return {};
}

plim::Result<void> run_pixels(ByteSource& file, const BmpLayout& layout, Writer& put) {
  if (layout.pixels_at >= file.size()) return plim::failure("the pixel data ends early");
  auto codes = file.bytes(layout.pixels_at, file.size() - layout.pixels_at);
  if (!codes) return plim::failure("the pixel data cannot be read");
  const bool four = layout.compression == rle4;
  std::size_t at = 0;
  std::uint32_t x = 0, y = 0;
  std::uint64_t drawn = 0;  // pixels inside the picture
  auto next = [&]() -> std::optional<std::uint8_t> {
    if (at >= codes->size()) return std::nullopt;
    return (*codes)[at++];
  };
  auto put_index = [&](std::uint32_t i) {
    if (x < layout.width && y < layout.height) {
      put.index(y, x, i);
      ++drawn;
    }
    ++x;
  };
  // Codes cut short leave what they drew, once that is at least a row's worth.
  auto cut_short = [&]() -> plim::Result<void> {
    if (drawn >= layout.width) return {};
    return plim::failure("the pixel data ends early");
  };
  while (y < layout.height) {
    const auto count = next();
    const auto value = next();
    if (!count || !value) return cut_short();
    if (*count > 0) {  // a run of one index (two alternating ones for RLE4)
      for (std::uint32_t n = 0; n < *count; ++n) {
        put_index(four ? (n % 2 == 0 ? *value >> 4 : *value & 0x0F) : *value);
      }
      continue;
    }
    if (*value == 0) {  // end of the row
      x = 0;
      ++y;
    } else if (*value == 1) {  // end of the picture
      break;
    } else if (*value == 2) {  // move right and up
      const auto right = next();
      const auto up = next();
      if (!right || !up) return cut_short();
      x += *right;
      y += *up;
    } else {  // indices as they stand, padded to a whole 16-bit word
      const std::uint32_t n = *value;
      const std::uint32_t bytes = four ? (n + 1) / 2 : n;
      if (at + bytes > codes->size()) return cut_short();
      for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint8_t b = (*codes)[at + (four ? k / 2 : k)];
        put_index(four ? (k % 2 == 0 ? b >> 4 : b & 0x0F) : b);
      }
      at += bytes + (bytes % 2);
    }
  }
  return {};
}

}  // namespace

plim::Result<void> bmp_pixels(ByteSource& file, const BmpLayout& layout, std::vector<std::uint8_t>& out) {
  const std::size_t bands = layout.alpha ? 4 : 3;
  const std::size_t size = std::size_t{layout.width} * layout.height * bands;
  out.assign(size, 0);  // what runs skip stays transparent black
  Writer put{layout, out, bands};
  if (layout.compression == rle8 || layout.compression == rle4) return run_pixels(file, layout, put);
  return plain_pixels(file, layout, put);
}

}  // namespace brisol
