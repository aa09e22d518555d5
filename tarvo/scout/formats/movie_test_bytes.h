/*
 * Each builder returns its bytes by value, and a larger piece takes smaller ones as its payload,
 * so a file is put together from the innermost part outwards and lengths follow from what is
 * inside. A few builders write the length they are given, or an open one, so that tests can state
 * sizes that don't match. The result goes to the scout whole, or is placed in a SparseFile, which
 * scout_sparse parses a second time when the first parse asks for a window.
 */
#pragma once
// Byte builders for the movie container tests: ISO boxes, EBML elements, FLV
// tags and AMF0 values, and a sparse file of any stated size (a "10 MB file"
// needs no file) run through the two-window protocol of scout_file.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "tarvo/scout/formats/still_test_bytes.h"
#include "tarvo/scout/recogniser.h"

namespace tarvo::scout::testing {

inline ByteVector cat(std::initializer_list<ByteVector> parts) {
  ByteVector out;
  for (const ByteVector& p : parts) append(out, p);
  return out;
}

inline ByteVector be(std::uint64_t value, unsigned width) {
  ByteVector out;
  put(out, value, width, ByteOrder::Big);
  return out;
}

inline ByteVector text_bytes(std::string_view t) { return ByteVector(t.begin(), t.end()); }

// ISO boxes. `type` is four characters.
inline ByteVector box(std::string_view type, const ByteVector& payload) {
  ByteVector out = be(payload.size() + 8, 4);
  append(out, type);
  append(out, payload);
  return out;
}
inline ByteVector boxes(std::string_view type, std::initializer_list<ByteVector> children) {
  return box(type, cat(children));
}
// A box with a stated size word in place of its length.
inline ByteVector box_stated(std::uint32_t size, std::string_view type, const ByteVector& payload = {}) {
  ByteVector out = be(size, 4);
  append(out, type);
  append(out, payload);
  return out;
}
inline ByteVector large_box(std::uint64_t large, std::string_view type, const ByteVector& payload = {}) {
  // A size word of 1 says that the real size follows the type in eight bytes. `large` goes in as
  // given: to be true it has to count the 16-byte header as well.
  ByteVector out = be(1, 4);
  append(out, type);
  append(out, be(large, 8));
  append(out, payload);
  return out;
}
inline ByteVector ftyp(std::string_view brand) {
  return box("ftyp", cat({text_bytes(brand), be(0x200, 4), text_bytes("isom")}));
}
inline ByteVector mvhd(std::uint64_t created, std::uint64_t modified, std::uint32_t scale, std::uint64_t duration,
                       bool version1 = false) {
  // Version 1 widens the two dates and the duration to eight bytes, but not the scale. The version
  // is the top byte of the first word, hence 0x01000000.
  const unsigned w = version1 ? 8 : 4;
  ByteVector b = cat({be(version1 ? 0x01000000 : 0, 4), be(created, w), be(modified, w), be(scale, 4), be(duration, w)});
  b.resize(b.size() + 80, 0);  // rate, volume, matrix, next track id: not read
  return box("mvhd", b);
}
// The four matrix values a turn can change, in 16.16 fixed point: 0x10000 is 1.0, and the defaults
// leave the picture as it is.
struct Matrix {
  std::int32_t a = 0x10000, b = 0, c = 0, d = 0x10000;
};
constexpr Matrix turned(int degrees) {
  switch (degrees) {
    case 90: return {0, 0x10000, -0x10000, 0};
    case 180: return {-0x10000, 0, 0, -0x10000};
    case 270: return {0, -0x10000, 0x10000, 0};
    default: return {};
  }
}
inline ByteVector tkhd(std::uint32_t width, std::uint32_t height, Matrix m = {}, bool version1 = false) {
  ByteVector b = be(version1 ? 0x01000000 : 0, 4);
  // The fields before the matrix stay zero apart from the version: 40 bytes with four-byte dates
  // and duration, 52 with eight-byte ones.
  b.resize(version1 ? 52 : 40, 0);
  const auto word = [](std::int32_t v) { return be(static_cast<std::uint32_t>(v), 4); };
  // The matrix goes row by row and ends in 1.0 as 2.30 fixed point, 0x40000000. The sides follow
  // in 16.16, so a width of 64 is written as 0x00400000.
  append(b, cat({word(m.a), word(m.b), be(0, 4), word(m.c), word(m.d), be(0, 4), be(0, 4), be(0, 4),
                 be(0x40000000, 4), be(std::uint64_t{width} << 16, 4), be(std::uint64_t{height} << 16, 4)}));
  return box("tkhd", b);
}
inline ByteVector hdlr(std::string_view handler) {
  return box("hdlr", cat({be(0, 4), be(0, 4), text_bytes(handler), ByteVector(12, 0)}));
}
// A visual sample entry: 78 bytes of fields, then its children.
inline ByteVector sample_entry(std::uint16_t width, std::uint16_t height, const ByteVector& children = {}) {
  // The offsets count from the end of the box header: width at 24, height at 26. Child boxes such
  // as pasp start at 78.
  ByteVector fields(78, 0);
  put_at(fields, 24, width, 2, ByteOrder::Big);
  put_at(fields, 26, height, 2, ByteOrder::Big);
  append(fields, children);
  return box("avc1", fields);
}
inline ByteVector stsd(const ByteVector& entry) { return box("stsd", cat({be(0, 4), be(1, 4), entry})); }
inline ByteVector pasp(std::uint32_t h, std::uint32_t v) { return box("pasp", cat({be(h, 4), be(v, 4)})); }
inline ByteVector media(std::string_view handler, const ByteVector& sample_description) {
  return boxes("mdia", {box("mdhd", ByteVector(24, 0)), hdlr(handler),
                        boxes("minf", {boxes("stbl", {sample_description})})});
}
inline ByteVector video_track(std::uint32_t shown_w, std::uint32_t shown_h, std::uint16_t w, std::uint16_t h,
                              Matrix m = {}, const ByteVector& entry_children = {}) {
  // The shown size goes into the track header and the stored one into the sample entry, so a test
  // can make the two differ.
  return boxes("trak", {tkhd(shown_w, shown_h, m), media("vide", stsd(sample_entry(w, h, entry_children)))});
}
inline ByteVector sound_track() {
  return boxes("trak", {tkhd(0, 0), media("soun", stsd(box("mp4a", ByteVector(28, 0))))});
}
// QuickTime metadata: keys numbered from 1, items by key number.
inline ByteVector keys(std::initializer_list<std::string_view> names) {
  ByteVector b = cat({be(0, 4), be(names.size(), 4)});
  for (const std::string_view n : names) append(b, cat({be(n.size() + 8, 4), text_bytes("mdta"), text_bytes(n)}));
  return box("keys", b);
}
inline ByteVector item(std::uint32_t key, std::string_view value) {
  // The item's type field holds the key number in place of four characters. 8 + 16 is the item's
  // header plus the data box's header and two words: for "abc" the item is 27 bytes and the data
  // box 19.
  ByteVector out = be(8 + 16 + value.size(), 4);
  append(out, be(key, 4));
  append(out, box("data", cat({be(1, 4), be(0, 4), text_bytes(value)})));
  return out;
}
// QuickTime's meta starts with its children at once, without the version word of the ISO box.
inline ByteVector quicktime_meta(std::initializer_list<ByteVector> children) { return boxes("meta", children); }
inline ByteVector place_box(std::string_view text) {
  // The length field counts the text alone, while the box size also covers the two 2-byte fields
  // before the text.
  ByteVector out = be(8 + 4 + text.size(), 4);
  out.insert(out.end(), {0xA9, 'x', 'y', 'z'});
  append(out, cat({be(text.size(), 2), be(0x15C7, 2), text_bytes(text)}));
  return out;
}

// EBML elements: the id as written (its marker bits included), the size in
// one byte when it fits, else in eight.
inline ByteVector ebml_id(std::uint32_t id) {
  ByteVector out;
  // The marker bits are part of the id, so its value alone gives the width: 0xAE is one byte,
  // 0x4489 two, 0x2AD7B1 three and 0x1F43B675 four.
  const unsigned width = id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
  put(out, id, width, ByteOrder::Big);
  return out;
}
inline ByteVector element(std::uint32_t id, const ByteVector& payload) {
  ByteVector out = ebml_id(id);
  // 126 is the most one byte can state, as 0xFE; 127 would make 0xFF, which means an unknown size.
  // From there on 0x01 and seven bytes of value are used.
  if (payload.size() < 0x7F) {
    out.push_back(static_cast<std::uint8_t>(0x80 | payload.size()));
  } else {
    out.push_back(0x01);
    put(out, payload.size(), 7, ByteOrder::Big);
  }
  append(out, payload);
  return out;
}
inline ByteVector elements(std::uint32_t id, std::initializer_list<ByteVector> children) {
  return element(id, cat(children));
}
inline ByteVector unknown_size(std::uint32_t id, const ByteVector& payload = {}) {
  ByteVector out = ebml_id(id);
  out.push_back(0xFF);
  append(out, payload);
  return out;
}
inline ByteVector uint_element(std::uint32_t id, std::uint64_t value, unsigned width = 0) {
  // Width 0 picks the fewest bytes: 0 takes one, 1000 takes two (03 E8). Testing width < 8 first
  // also avoids a shift by 64 bits, which is undefined.
  if (width == 0) {
    width = 1;
    while (width < 8 && (value >> (8 * width)) != 0) ++width;
  }
  return element(id, be(value, width));
}
inline ByteVector float_element(std::uint32_t id, double value, unsigned width = 8) {
  // Any width but 4 writes eight bytes, so a float of a wrong size has to be built with element().
  if (width == 4) return element(id, be(std::bit_cast<std::uint32_t>(static_cast<float>(value)), 4));
  return element(id, be(std::bit_cast<std::uint64_t>(value), 8));
}
inline ByteVector ebml_header(std::string_view doc_type) {
  return elements(0x1A45DFA3, {uint_element(0x4286, 1), element(0x4282, text_bytes(doc_type))});
}
inline ByteVector matroska_file(std::string_view doc_type, std::initializer_list<ByteVector> segment) {
  return cat({ebml_header(doc_type), elements(0x18538067, segment)});
}
namespace ebml {
constexpr std::uint32_t cluster = 0x1F43B675, info = 0x1549A966, timecode_scale = 0x2AD7B1, duration = 0x4489,
                        date_utc = 0x4461, tracks = 0x1654AE6B, track_entry = 0xAE, track_type = 0x83,
                        video = 0xE0, pixel_width = 0xB0, pixel_height = 0xBA, display_width = 0x54B0,
                        display_height = 0x54BA, seek_head = 0x114D9B74, void_element = 0xEC;
}
inline ByteVector video_entry(std::initializer_list<ByteVector> video) {
  return elements(ebml::track_entry, {uint_element(0xD7, 1), uint_element(ebml::track_type, 1),
                                      elements(ebml::video, video)});
}
inline ByteVector audio_entry() {
  return elements(ebml::track_entry, {uint_element(0xD7, 2), uint_element(ebml::track_type, 2)});
}

// FLV: the header, the first previous-tag size, then tags with their sizes.
inline ByteVector flv_header(std::uint8_t flags = 0x05) {
  ByteVector out = text_bytes("FLV");
  out.push_back(1);
  out.push_back(flags);
  append(out, be(9, 4));
  append(out, be(0, 4));
  return out;
}
inline ByteVector flv_tag(std::uint8_t type, std::uint32_t milliseconds, const ByteVector& data) {
  ByteVector out{type};
  append(out, be(data.size(), 3));
  // The time is split: its low 24 bits come first and its top 8 after them, so 0x01020304 is
  // written as 02 03 04 01.
  append(out, be(milliseconds & 0xFFFFFF, 3));
  out.push_back(static_cast<std::uint8_t>(milliseconds >> 24));
  append(out, be(0, 3));
  append(out, data);
  // The trailing size counts the 11-byte tag header and the data, but not itself.
  append(out, be(data.size() + 11, 4));
  return out;
}
inline ByteVector amf_name(std::string_view name) { return cat({be(name.size(), 2), text_bytes(name)}); }
inline ByteVector amf_number(std::string_view name, double value) {
  return cat({amf_name(name), ByteVector{0}, be(std::bit_cast<std::uint64_t>(value), 8)});
}
inline ByteVector amf_string(std::string_view name, std::string_view value) {
  return cat({amf_name(name), ByteVector{2}, be(value.size(), 2), text_bytes(value)});
}
inline ByteVector amf_end() { return {0, 0, 9}; }
inline ByteVector on_meta_data() { return cat({ByteVector{2}, amf_name("onMetaData")}); }
// `count` is written as given, whatever the number of properties; the end marker is what closes
// the list.
inline ByteVector ecma_array(std::uint32_t count, std::initializer_list<ByteVector> properties) {
  return cat({on_meta_data(), ByteVector{8}, be(count, 4), cat(properties), amf_end()});
}
inline ByteVector amf_object(std::initializer_list<ByteVector> properties) {
  return cat({on_meta_data(), ByteVector{3}, cat(properties), amf_end()});
}

// A file of a stated size that holds the given bytes at their offsets and
// zeros elsewhere, read the way scout_file reads one.
struct SparseFile {
  std::uint64_t size = 0;
  std::map<std::uint64_t, ByteVector> parts;

  SparseFile& put_bytes(std::uint64_t at, const ByteVector& bytes) {
    parts[at] = bytes;
    return *this;
  }
  // The file's bytes from `at`, at most `n` (fewer at the end of the file).
  ByteVector read(std::uint64_t at, std::uint64_t n) const {
    // Without this return, size - at would wrap around for an offset past the end.
    if (at >= size) return {};
    ByteVector out(static_cast<std::size_t>(std::min(n, size - at)), 0);
    // Parts are laid down by rising offset, so where two overlap the later offset wins. Bytes
    // outside the range asked for, or beyond the stated size, are left out.
    for (const auto& [offset, bytes] : parts) {
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint64_t x = offset + i;
        if (x >= at && x < at + out.size()) out[static_cast<std::size_t>(x - at)] = bytes[i];
      }
    }
    return out;
  }
};

struct TwoReads {
  Scouted first;
  Scouted last;  // the second parse, or the first when no window was wanted
};

inline TwoReads scout_sparse(const SparseFile& file) {
  const ByteVector tip = file.read(0, window_size);
  TwoReads out{scout_slices(tip, std::nullopt, file.size), {}};
  out.last = out.first;
  if (out.first.wanted_offset) {
    const ByteVector window = file.read(*out.first.wanted_offset, window_size);
    // The second parse gets the tip again with the window beside it. Only one window is served: if
    // this parse wants another, that shows in last.wanted_offset.
    out.last = scout_slices(tip, Window{*out.first.wanted_offset, window}, file.size);
  }
  return out;
}

}  // namespace tarvo::scout::testing
