#pragma once
// Byte builders for the tests of the timed formats: RIFF and IFF chunks, Ogg
// pages, MPEG audio frames, ASF objects and MPEG packs, straight into bytes
// that scout_slices or scout_bytes (still_test_bytes.h) take with a stated
// size.

#include <cstdint>
#include <string_view>

#include "tarvo/scout/formats/still_test_bytes.h"

namespace tarvo::scout::testing {

// A chunk of a 4-byte id, a 32-bit size and its data, padded to even.
inline ByteVector chunk(std::string_view id, const ByteVector& data, ByteOrder order,
                        std::optional<std::uint32_t> stated = std::nullopt) {
  ByteVector b;
  append(b, id);
  put(b, stated.value_or(static_cast<std::uint32_t>(data.size())), 4, order);
  append(b, data);
  if (data.size() % 2) b.push_back(0);
  return b;
}
inline ByteVector riff_chunk(std::string_view id, const ByteVector& data,
                             std::optional<std::uint32_t> stated = std::nullopt) {
  return chunk(id, data, ByteOrder::Little, stated);
}
inline ByteVector iff_chunk(std::string_view id, const ByteVector& data,
                            std::optional<std::uint32_t> stated = std::nullopt) {
  return chunk(id, data, ByteOrder::Big, stated);
}
inline ByteVector riff_list(std::string_view type, const ByteVector& children) {
  ByteVector data;
  append(data, type);
  append(data, children);
  return riff_chunk("LIST", data);
}
// "RIFF", a size, the form type and the chunks.
inline ByteVector riff_form(std::string_view form, const ByteVector& chunks) {
  ByteVector b;
  append(b, "RIFF");
  put(b, 4 + chunks.size(), 4, ByteOrder::Little);
  append(b, form);
  append(b, chunks);
  return b;
}

inline ByteVector numbers(std::initializer_list<std::pair<std::uint64_t, unsigned>> values, ByteOrder order) {
  ByteVector b;
  for (const auto& [value, width] : values) put(b, value, width, order);
  return b;
}

// One Ogg page holding one packet (under 255 bytes: one lacing value).
inline ByteVector ogg_page(std::uint32_t serial, std::uint64_t granule, const ByteVector& packet,
                           std::uint8_t version = 0) {
  ByteVector b;
  append(b, "OggS");
  b.push_back(version);
  b.push_back(0);
  put(b, granule, 8, ByteOrder::Little);
  put(b, serial, 4, ByteOrder::Little);
  put(b, 0, 4, ByteOrder::Little);  // sequence
  put(b, 0, 4, ByteOrder::Little);  // checksum
  b.push_back(1);
  b.push_back(static_cast<std::uint8_t>(packet.size()));
  append(b, packet);
  return b;
}

// The first packets of the Ogg codecs.
inline ByteVector vorbis_id(std::uint32_t rate) {
  ByteVector p{0x01};
  append(p, "vorbis");
  put(p, 0, 4, ByteOrder::Little);  // version
  p.push_back(2);
  put(p, rate, 4, ByteOrder::Little);
  p.resize(30, 0);
  return p;
}
inline ByteVector opus_head(std::uint16_t pre_skip) {
  ByteVector p;
  append(p, "OpusHead");
  p.insert(p.end(), {1, 2});
  put(p, pre_skip, 2, ByteOrder::Little);
  put(p, 48000, 4, ByteOrder::Little);
  p.resize(19, 0);
  return p;
}
inline ByteVector ogg_flac_head(std::uint32_t rate, std::uint64_t total) {
  ByteVector p{0x7F};
  append(p, "FLAC");
  p.insert(p.end(), {1, 0, 0, 1});
  append(p, "fLaC");
  p.insert(p.end(), {0x80, 0, 0, 34});
  p.resize(27, 0);
  put(p, std::uint64_t{rate} << 44 | 1ull << 36 | total, 8, ByteOrder::Big);
  p.resize(51, 0);
  return p;
}
inline ByteVector speex_head(std::uint32_t rate) {
  ByteVector p;
  append(p, "Speex   ");
  p.resize(36, 0);
  put(p, rate, 4, ByteOrder::Little);
  p.resize(80, 0);
  return p;
}
inline ByteVector theora_head(std::uint32_t width, std::uint32_t height, std::uint32_t rate_n, std::uint32_t rate_d,
                              std::uint32_t aspect_n, std::uint32_t aspect_d, unsigned shift) {
  ByteVector p{0x80};
  append(p, "theora");
  p.insert(p.end(), {3, 2, 1});
  put(p, (width + 15) / 16, 2, ByteOrder::Big);
  put(p, (height + 15) / 16, 2, ByteOrder::Big);
  put(p, width, 3, ByteOrder::Big);
  put(p, height, 3, ByteOrder::Big);
  p.insert(p.end(), {0, 0});
  put(p, rate_n, 4, ByteOrder::Big);
  put(p, rate_d, 4, ByteOrder::Big);
  put(p, aspect_n, 3, ByteOrder::Big);
  put(p, aspect_d, 3, ByteOrder::Big);
  p.push_back(0);                        // colour space
  put(p, 0, 3, ByteOrder::Big);          // bitrate
  put(p, (48u << 10) | (shift << 5), 2, ByteOrder::Big);  // quality, shift, pixel format
  return p;
}

// An MPEG audio frame: its four header bytes, then `length - 4` filler bytes.
inline ByteVector mpeg_frame(std::initializer_list<int> header, std::size_t length, std::uint8_t fill = 0x55) {
  ByteVector b;
  for (int v : header) b.push_back(static_cast<std::uint8_t>(v));
  b.resize(length, fill);
  return b;
}
// MPEG-1 Layer III, 128 kbit/s, 44100 Hz, stereo: 417 bytes.
inline ByteVector mp3_frame() { return mpeg_frame({0xFF, 0xFB, 0x90, 0x00}, 417); }

// An ID3v2 tag header whose stated size makes the tag end at `end`.
inline ByteVector id3_header(std::uint64_t end, std::uint8_t flags = 0) {
  std::uint64_t size = end - 10 - ((flags & 0x10) ? 10 : 0);
  ByteVector b;
  append(b, "ID3");
  b.insert(b.end(), {4, 0, flags});
  for (int shift = 21; shift >= 0; shift -= 7) b.push_back(static_cast<std::uint8_t>((size >> shift) & 0x7F));
  return b;
}

// An ASF object: its GUID bytes, its 64-bit size and its body.
inline ByteVector asf_object(std::string_view guid, const ByteVector& body,
                             std::optional<std::uint64_t> stated = std::nullopt) {
  ByteVector b;
  append(b, guid);
  put(b, stated.value_or(24 + body.size()), 8, ByteOrder::Little);
  append(b, body);
  return b;
}

// An MPEG-1 pack header with this system clock reference.
inline ByteVector mpeg1_pack(std::uint64_t scr) {
  ByteVector b{0, 0, 1, 0xBA};
  b.push_back(static_cast<std::uint8_t>(0x21 | ((scr >> 29) & 0x0E)));
  b.push_back(static_cast<std::uint8_t>(scr >> 22));
  b.push_back(static_cast<std::uint8_t>(((scr >> 14) & 0xFE) | 1));
  b.push_back(static_cast<std::uint8_t>(scr >> 7));
  b.push_back(static_cast<std::uint8_t>(((scr << 1) & 0xFE) | 1));
  b.insert(b.end(), {0x80, 0x00, 0x01});  // mux rate
  return b;
}
// An MPEG-2 pack header with this clock reference base (extension 0).
inline ByteVector mpeg2_pack(std::uint64_t scr) {
  ByteVector b{0, 0, 1, 0xBA};
  b.push_back(static_cast<std::uint8_t>(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 0x03)));
  b.push_back(static_cast<std::uint8_t>(scr >> 20));
  b.push_back(static_cast<std::uint8_t>(((scr >> 12) & 0xF8) | 0x04 | ((scr >> 13) & 0x03)));
  b.push_back(static_cast<std::uint8_t>(scr >> 5));
  b.push_back(static_cast<std::uint8_t>(((scr << 3) & 0xF8) | 0x04));
  b.push_back(0x01);
  b.insert(b.end(), {0x01, 0x89, 0xC3, 0xF8});  // mux rate, stuffing length 0
  return b;
}
// A sequence header of this size and aspect code.
inline ByteVector sequence_header(std::uint32_t width, std::uint32_t height, unsigned aspect) {
  ByteVector b{0, 0, 1, 0xB3};
  b.push_back(static_cast<std::uint8_t>(width >> 4));
  b.push_back(static_cast<std::uint8_t>(((width & 15) << 4) | (height >> 8)));
  b.push_back(static_cast<std::uint8_t>(height));
  b.push_back(static_cast<std::uint8_t>((aspect << 4) | 3));
  b.insert(b.end(), {0xFF, 0xFF, 0xE0, 0x18});
  return b;
}
// An MPEG-2 sequence extension.
inline ByteVector sequence_extension() { return {0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00}; }

}  // namespace tarvo::scout::testing
