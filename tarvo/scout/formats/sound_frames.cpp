#include "tarvo/scout/formats/sound_frames.h"

#include <array>
#include <cstdint>

#include "tarvo/scout/formats/mpeg_audio_frame.h"

namespace tarvo::scout {
namespace {

struct Frame {
  bool valid = false;
  std::uint64_t length = 0;
  std::uint32_t family = 0;  // frames of one run agree on it: the layer and sample rate
};

Frame mpeg_audio_frame(Slices& s, std::uint64_t at) {
  const FrameHeader h = read_frame_header(s, at);
  if (!h.valid || h.length < 4) return {};
  return {true, h.length, h.sample_rate * 4 + h.layer};
}

// kbit/s by half the frame size code (ATSC A/52, table 5.18).
constexpr std::array<std::uint32_t, 19> ac3_bitrates{32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                                     192, 224, 256, 320, 384, 448, 512, 576, 640};
constexpr std::array<std::uint32_t, 3> ac3_rates{48000, 44100, 32000};
constexpr std::array<std::uint32_t, 3> eac3_reduced_rates{24000, 22050, 16000};

// The sync word, then (AC-3) the CRC, the sample rate code and the frame
// size code, or (E-AC-3, a stream identifier of 11 to 16) the frame's size in
// words less one and the sample rate code; the identifier's five bits stand
// in the same place in both.
Frame ac3_frame(Slices& s, std::uint64_t at) {
  const auto bytes = soft_view_at(s, at, 6);
  if (!bytes) return {};
  const auto& b = *bytes;
  if (b[0] != 0x0B || b[1] != 0x77) return {};
  const unsigned rate_code = b[4] >> 6;
  const unsigned stream_id = b[5] >> 3;
  if (stream_id > 16) return {};
  if (stream_id > 10) {
    const std::uint64_t words = ((std::uint64_t{b[2]} & 0x07) << 8 | b[3]) + 1;
    const unsigned reduced_code = (b[4] >> 4) & 3;
    if (rate_code == 3 && reduced_code == 3) return {};
    const std::uint32_t rate = rate_code == 3 ? eac3_reduced_rates[reduced_code] : ac3_rates[rate_code];
    return {true, words * 2, rate * 2 + 1};
  }
  const unsigned size_code = b[4] & 0x3F;
  if (rate_code >= ac3_rates.size() || size_code / 2 >= ac3_bitrates.size()) return {};
  const std::uint64_t bitrate = ac3_bitrates[size_code / 2];
  const std::uint32_t rate = ac3_rates[rate_code];
  // 1536 samples a frame in 16-bit words; 44.1 kHz rounds down, and its odd
  // codes take one word more.
  std::uint64_t words = bitrate * 1000 * 1536 / 16 / rate;
  if (rate == 44100) words += size_code & 1;
  return {true, words * 2, rate * 2};
}

using FrameAt = Frame (*)(Slices&, std::uint64_t);

// Enough for the header of either kind.
constexpr std::uint64_t header_bytes = 6;

bool run_from(Slices& s, std::uint64_t start, FrameAt frame_at) {
  const Frame first = frame_at(s, start);
  if (!first.valid || first.length > s.size - start) return false;
  for (std::uint64_t at = start; at < s.size;) {
    if (s.size - at < header_bytes) return true;  // cut short within the last frame's header
    const Frame f = frame_at(s, at);
    if (!f.valid || f.family != first.family) return false;
    if (f.length >= s.size - at) return true;  // the last frame, whole or cut short
    at += f.length;
  }
  return true;
}

}  // namespace

bool is_run_of_sound_frames(Bytes file) {
  if (file.empty() || file.size() > window_size) return false;
  Slices s{file, {}, 0, file.size(), 0};
  for (const FrameAt frame_at : {mpeg_audio_frame, ac3_frame}) {
    for (std::uint64_t start = 0; start * 2 <= s.size; ++start) {
      if (run_from(s, start, frame_at)) return true;
    }
  }
  return false;
}

}  // namespace tarvo::scout
