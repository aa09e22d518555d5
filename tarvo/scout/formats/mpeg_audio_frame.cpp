/*
 * Turns an MPEG audio frame header into the numbers needed to time a stream and step to its next
 * frame, and recognises ADTS by two sync words one frame length apart. read_frame_header judges
 * one header alone, so parse_mp3 confirms a candidate by reading again at offset plus length.
 */
#include "tarvo/scout/formats/mpeg_audio_frame.h"

namespace tarvo::scout {
namespace {

// kbit/s by bitrate index; 0 and 15 are not valid.
constexpr std::uint16_t mpeg1_bitrates[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // Layer III
};
constexpr std::uint16_t mpeg2_bitrates[3][16] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},  // Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},       // Layer II
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},       // Layer III
};
// Hz by version code (0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1) and index.
constexpr std::uint32_t sample_rates[4][3] = {
    {11025, 12000, 8000},
    {0, 0, 0},
    {22050, 24000, 16000},
    {44100, 48000, 32000},
};

// The mask skips the version and protection bits but keeps the layer bits, which must be 0: FF F1
// and FF F9 pass, an MP3's FF FB does not.
bool adts_sync(std::uint8_t b0, std::uint8_t b1) { return b0 == 0xFF && (b1 & 0xF6) == 0xF0; }

}  // namespace

FrameHeader read_frame_header(Slices& s, std::uint64_t o) {
  FrameHeader h;
  const auto bytes = soft_view_at(s, o, 4);
  if (!bytes) return h;
  const std::uint8_t b1 = (*bytes)[1], b2 = (*bytes)[2], b3 = (*bytes)[3];
  if ((*bytes)[0] != 0xFF || b1 < 0xE0) return h;
  const unsigned version = (b1 >> 3) & 3;
  const unsigned layer = (b1 >> 1) & 3;
  const unsigned bitrate_index = b2 >> 4;
  const unsigned rate_index = (b2 >> 2) & 3;
  const unsigned padding = (b2 >> 1) & 1;
  // Must come before the lookups: layer 0 would give row 3 and rate index 3 would pass its row's
  // end, while version 1 has a rate of 0 to divide by.
  if (version == 1 || layer == 0 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3) return h;

  const unsigned row = 3 - layer;  // Layer I first
  const bool mpeg1 = version == 3;
  h.bitrate = mpeg1 ? mpeg1_bitrates[row][bitrate_index] : mpeg2_bitrates[row][bitrate_index];
  h.sample_rate = sample_rates[version][rate_index];
  h.layer = layer;
  h.samples_per_frame = layer == 3 ? 384 : (layer == 2 || mpeg1) ? 1152 : 576;
  if (layer == 3) {
    h.length = (12000ull * h.bitrate / h.sample_rate + padding) * 4;
  } else {
    h.length = std::uint64_t{h.samples_per_frame / 8} * h.bitrate * 1000 / h.sample_rate + padding;
  }
  const bool single_channel = b3 >= 0xC0;
  h.side_info = mpeg1 ? (single_channel ? 17 : 32) : (single_channel ? 9 : 17);
  h.valid = true;
  return h;
}

bool is_adts(Slices& s, std::uint64_t o) {
  const auto bytes = soft_view_at(s, o, 6);
  if (!bytes) return false;
  const auto& b = *bytes;
  if (!adts_sync(b[0], b[1])) return false;
  const std::uint64_t length = std::uint64_t{b[3] & 3u} * 2048 + std::uint64_t{b[4]} * 8 + b[5] / 32;
  // Less than the ADTS header itself; with 0, the sync word at o would confirm itself.
  if (length < 7) return false;
  const auto next_at = offset_sum(o, length);
  if (!next_at) return false;
  const auto next = soft_view_at(s, *next_at, 2);
  return next && adts_sync((*next)[0], (*next)[1]);
}

}  // namespace tarvo::scout
