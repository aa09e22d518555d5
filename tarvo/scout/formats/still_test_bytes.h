#pragma once
// Byte builders for the still-picture tests: TIFF structures (directories of
// entries in either byte order), JPEG segments, PNG chunks, GIF blocks, and
// the two-window protocol of scout_file over a file held in memory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvo/scout/recogniser.h"
#include "tarvo/scout/slices.h"

namespace tarvo::scout::testing {

using ByteVector = std::vector<std::uint8_t>;

inline void put(ByteVector& out, std::uint64_t value, unsigned width, ByteOrder order) {
  for (unsigned i = 0; i < width; ++i) {
    const unsigned shift = order == ByteOrder::Big ? 8 * (width - 1 - i) : 8 * i;
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

inline void put_at(ByteVector& out, std::size_t at, std::uint64_t value, unsigned width, ByteOrder order) {
  ByteVector bytes;
  put(bytes, value, width, order);
  for (unsigned i = 0; i < width; ++i) out[at + i] = bytes[i];
}

inline void append(ByteVector& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}
inline void append(ByteVector& out, const ByteVector& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// One directory entry. Numbers are written in the structure's byte order at
// the width of the type; `bytes` is written as it is (texts, UNDEFINED).
struct TiffEntry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::optional<std::uint32_t> count;  // else the count of the values given
  std::vector<std::uint32_t> numbers;  // SHORT, LONG; RATIONAL as numerator, denominator pairs
  ByteVector bytes;
  // The stored offset of a long value, in place of where the writer puts it.
  std::optional<std::uint32_t> stored_offset;
};

inline TiffEntry tiff_short(std::uint16_t tag, std::uint32_t value) {
  return {tag, 3, std::nullopt, {value}, {}, {}};
}
inline TiffEntry tiff_long(std::uint16_t tag, std::uint32_t value) {
  return {tag, 4, std::nullopt, {value}, {}, {}};
}
// An ASCII text with its closing NUL.
inline TiffEntry tiff_ascii(std::uint16_t tag, std::string_view text) {
  TiffEntry e{tag, 2, std::nullopt, {}, {}, {}};
  append(e.bytes, text);
  e.bytes.push_back(0);
  return e;
}
// Bytes as they are, of any type (the count is their number).
inline TiffEntry tiff_bytes(std::uint16_t tag, std::uint16_t type, std::string_view bytes) {
  TiffEntry e{tag, type, static_cast<std::uint32_t>(bytes.size()), {}, {}, {}};
  append(e.bytes, bytes);
  return e;
}
inline TiffEntry tiff_rationals(std::uint16_t tag,
                                std::vector<std::pair<std::uint32_t, std::uint32_t>> values) {
  TiffEntry e{tag, 5, static_cast<std::uint32_t>(values.size()), {}, {}, {}};
  for (const auto& [n, d] : values) {
    e.numbers.push_back(n);
    e.numbers.push_back(d);
  }
  return e;
}

inline std::uint64_t tiff_type_size(std::uint16_t type) {
  constexpr std::uint64_t sizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type <= 12 ? sizes[type] : 1;
}

struct TiffLayout {
  ByteOrder order = ByteOrder::Little;
  std::vector<TiffEntry> first;     // the first directory
  std::vector<TiffEntry> exif;      // a pointer entry is added to the first when not empty
  std::vector<TiffEntry> gps;       // the same
  std::size_t gap_before_exif = 0;  // zero bytes between the first directory's values and the EXIF directory
  std::size_t gap_before_gps = 0;
  bool gps_first = false;  // the GPS directory before the EXIF one
};

// Writes a TIFF structure whose offsets count from its own first byte.
class TiffWriter {
 public:
  explicit TiffWriter(ByteOrder order) : order_(order) {}

  ByteVector build(const TiffLayout& layout) {
    out_.clear();
    append(out_, order_ == ByteOrder::Little ? "II" : "MM");
    put(out_, 42, 2, order_);
    put(out_, 8, 4, order_);
    std::vector<TiffEntry> first = layout.first;
    std::size_t exif_slot = 0, gps_slot = 0;
    if (!layout.exif.empty()) first.push_back(tiff_long(34665, 0));
    if (!layout.gps.empty()) first.push_back(tiff_long(34853, 0));
    const std::size_t at = directory(first);
    const std::size_t n = first.size();
    if (!layout.exif.empty()) exif_slot = at + 2 + 12 * (n - (layout.gps.empty() ? 1 : 2)) + 8;
    if (!layout.gps.empty()) gps_slot = at + 2 + 12 * (n - 1) + 8;
    auto write_exif = [&] {
      out_.resize(out_.size() + layout.gap_before_exif, 0);
      put_at(out_, exif_slot, directory(layout.exif), 4, order_);
    };
    auto write_gps = [&] {
      out_.resize(out_.size() + layout.gap_before_gps, 0);
      put_at(out_, gps_slot, directory(layout.gps), 4, order_);
    };
    if (!layout.gps_first && !layout.exif.empty()) write_exif();
    if (!layout.gps.empty()) write_gps();
    if (layout.gps_first && !layout.exif.empty()) write_exif();
    return out_;
  }

 private:
  // A directory at the (even) end, its long values after it; answers its offset.
  std::size_t directory(const std::vector<TiffEntry>& entries) {
    if (out_.size() % 2) out_.push_back(0);
    const std::size_t at = out_.size();
    put(out_, entries.size(), 2, order_);
    out_.resize(out_.size() + 12 * entries.size() + 4, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const TiffEntry& e = entries[i];
      ByteVector value = e.bytes;
      const unsigned width = e.type == 3 ? 2 : 4;
      for (const std::uint32_t v : e.numbers) put(value, v, width, order_);
      const std::uint32_t count =
          e.count.value_or(e.numbers.empty() ? static_cast<std::uint32_t>(value.size())
                                             : static_cast<std::uint32_t>(value.size() / width));
      const std::size_t entry = at + 2 + 12 * i;
      put_at(out_, entry, e.tag, 2, order_);
      put_at(out_, entry + 2, e.type, 2, order_);
      put_at(out_, entry + 4, count, 4, order_);
      if (value.size() <= 4 && !e.stored_offset) {
        for (std::size_t b = 0; b < value.size(); ++b) out_[entry + 8 + b] = value[b];
      } else {
        if (out_.size() % 2) out_.push_back(0);
        put_at(out_, entry + 8, e.stored_offset.value_or(static_cast<std::uint32_t>(out_.size())), 4, order_);
        append(out_, value);
      }
    }
    return at;
  }

  ByteOrder order_;
  ByteVector out_;
};

inline ByteVector tiff(const TiffLayout& layout) { return TiffWriter(layout.order).build(layout); }

// JPEG: the start of the picture, then segments and markers.
struct JpegBytes {
  ByteVector bytes;
  JpegBytes() { append(bytes, std::string_view("\xFF\xD8")); }

  JpegBytes& segment(std::uint8_t code, const ByteVector& data) {
    bytes.push_back(0xFF);
    bytes.push_back(code);
    put(bytes, data.size() + 2, 2, ByteOrder::Big);
    append(bytes, data);
    return *this;
  }
  JpegBytes& segment(std::uint8_t code, std::string_view data) {
    return segment(code, ByteVector(data.begin(), data.end()));
  }
  // An APPn segment of `length` bytes of data.
  JpegBytes& padding(std::uint8_t code, std::size_t length) {
    return segment(code, ByteVector(length, 0x20));
  }
  JpegBytes& exif(const ByteVector& tiff_bytes) {
    ByteVector data{'E', 'x', 'i', 'f', 0, 0};
    append(data, tiff_bytes);
    return segment(0xE1, data);
  }
  JpegBytes& frame(std::uint16_t width, std::uint16_t height, std::uint8_t code = 0xC0) {
    ByteVector data{8};
    put(data, height, 2, ByteOrder::Big);
    put(data, width, 2, ByteOrder::Big);
    data.insert(data.end(), {3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
    return segment(code, data);
  }
  JpegBytes& marker(std::uint8_t code) {
    bytes.push_back(0xFF);
    bytes.push_back(code);
    return *this;
  }
  JpegBytes& raw(const ByteVector& more) {
    append(bytes, more);
    return *this;
  }
};

// PNG: the signature and header chunk, then chunks (CRCs left zero).
struct PngBytes {
  ByteVector bytes;
  PngBytes() { append(bytes, std::string_view("\x89PNG\r\n\x1A\n")); }

  PngBytes& chunk(std::string_view type, const ByteVector& data) {
    put(bytes, data.size(), 4, ByteOrder::Big);
    append(bytes, type);
    append(bytes, data);
    put(bytes, 0, 4, ByteOrder::Big);
    return *this;
  }
  PngBytes& header(std::uint32_t width, std::uint32_t height) {
    ByteVector data;
    put(data, width, 4, ByteOrder::Big);
    put(data, height, 4, ByteOrder::Big);
    data.insert(data.end(), {8, 6, 0, 0, 0});
    return chunk("IHDR", data);
  }
  PngBytes& empty(std::string_view type) { return chunk(type, {}); }
};

// GIF89a: the logical screen with `flags`, then blocks as given.
inline ByteVector gif_screen(std::uint16_t width, std::uint16_t height, std::uint8_t flags = 0) {
  ByteVector b;
  append(b, "GIF89a");
  put(b, width, 2, ByteOrder::Little);
  put(b, height, 2, ByteOrder::Little);
  b.insert(b.end(), {flags, 0, 0});
  if (flags & 0x80) b.resize(b.size() + (std::size_t{6} << (flags & 7)), 0);
  return b;
}
inline ByteVector gif_netscape() {
  ByteVector b{0x21, 0xFF, 0x0B};
  append(b, "NETSCAPE2.0");
  b.insert(b.end(), {3, 1, 0, 0, 0});
  return b;
}
inline ByteVector gif_comment(std::string_view text) {
  ByteVector b{0x21, 0xFE, static_cast<std::uint8_t>(text.size())};
  append(b, text);
  b.push_back(0);
  return b;
}
inline ByteVector gif_image() {
  ByteVector b{0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0, 0x3B};
  return b;
}

// What scout_file does with a file of these bytes: the tip, then at most one
// window where the first parse asks. The stated size may differ from the
// bytes' length (bytes past it are then never read through a window).
inline Scouted scout_bytes(const ByteVector& file, std::optional<std::uint64_t> stated = std::nullopt) {
  const std::uint64_t size = stated.value_or(file.size());
  const Bytes all(file);
  const Bytes tip = all.first(std::min<std::size_t>(all.size(), window_size));
  const Scouted first = scout_slices(tip, std::nullopt, size);
  if (!first.wanted_offset) return first;
  const std::uint64_t at = *first.wanted_offset;
  Bytes window;
  if (at < all.size()) window = all.subspan(at, std::min<std::size_t>(all.size() - at, window_size));
  return scout_slices(tip, Window{at, window}, size);
}

}  // namespace tarvo::scout::testing
