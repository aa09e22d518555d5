// MPEG audio files: an optional ID3v2 tag, then the first of two frames in a
// row, whose Xing or Info header may count the frames; ADTS and FLAC after a
// tag are named here too.
#include <cstdint>

#include "tarvo/scout/formats/mpeg_audio_frame.h"
#include "tarvo/scout/formats/readers.h"
#include "tarvo/scout/formats/running_time.h"

namespace tarvo::scout {
namespace {

bool in_window(const Slices& s, std::uint64_t at) {
  return at >= s.window_offset && at - s.window_offset < s.window.size();
}

bool header_valid_at(Slices& s, std::uint64_t at) { return read_frame_header(s, at).valid; }

// Where the tag ends: past its 10-byte header and its stated size (seven
// bits a byte), and past its footer when the flags say it has one.
Read<std::uint64_t> tag_end(Slices& s) {
  const auto flags = read_u8(s, 5);
  if (!flags) return flags.error();
  const auto size = view_at(s, 6, 4);
  if (!size) return size.error();
  std::uint64_t stated = 0;
  for (const std::uint8_t b : *size) stated = (stated << 7) | (b & 0x7Fu);
  return 10 + stated + ((*flags & 0x10) ? 10 : 0);
}

}  // namespace

Outcome parse_mp3(Slices& s, Tip& tip, std::uint64_t file_size) {
  tip.format = "mp3";
  tip.kind = "audio";
  std::uint64_t start = 0;
  if (matches_at(s, 0, "ID3")) {
    const auto end = tag_end(s);
    if (!end) return end.error();
    // The byte after the tag, where the audio begins: when neither slice
    // holds it, the second window begins there.
    if (!soft_view_at(s, *end, 1) && !in_window(s, *end)) return Outcome::not_in_slices(*end, "a tag longer than the tip");
    start = *end;
  }
  if (matches_at(s, start, "fLaC")) return parse_flac(s, tip, start);
  if (is_adts(s, start)) {
    tip.format = "aac";
    return Outcome::signature_only();
  }

  // The run of held bytes the start lies in.
  std::uint64_t run_end = 0;
  if (start < s.tip.size()) {
    run_end = s.tip.size();
  } else if (in_window(s, start)) {
    run_end = offset_sum(s.window_offset, s.window.size()).value_or(UINT64_MAX);
  } else {
    return Outcome::limit("no frame header");
  }

  // A frame at the start is taken when a second follows it or the run ends
  // first; anywhere later it must be followed by a second.
  std::optional<std::uint64_t> first_at;
  std::optional<FrameHeader> first;
  const FrameHeader at_start = read_frame_header(s, start);
  if (at_start.valid) {
    const auto next = offset_sum(start, at_start.length);
    if (!next || *next >= run_end || header_valid_at(s, *next)) {
      first_at = start;
      first = at_start;
    }
  }
  for (std::uint64_t o = start + 1; !first_at && o < run_end; ++o) {
    const FrameHeader h = read_frame_header(s, o);
    if (!h.valid) continue;
    const auto next = offset_sum(o, h.length);
    if (next && header_valid_at(s, *next)) {
      first_at = o;
      first = h;
    }
  }
  if (!first_at) return Outcome::limit("no frame header");

  if (first->layer == 1) {
    const auto vbr_at = offset_sum(*first_at, 4ull + first->side_info);
    if (!vbr_at) return Outcome::overflow();
    if (matches_at(s, *vbr_at, "Xing") || matches_at(s, *vbr_at, "Info")) {
      const auto flags_at = offset_sum(*vbr_at, 4), frames_at = offset_sum(*vbr_at, 8);
      if (!flags_at || !frames_at) return Outcome::overflow();
      const auto flags = read_u32be(s, *flags_at);
      if (!flags) return flags.error();
      if (*flags & 1) {
        const auto frames = read_u32be(s, *frames_at);
        if (!frames) return frames.error();
        set_seconds(tip, static_cast<double>(*frames) * static_cast<double>(first->samples_per_frame) /
                             static_cast<double>(first->sample_rate));
        return Outcome::parsed();
      }
    }
  }
  const std::uint64_t audio = file_size > *first_at ? file_size - *first_at : 0;
  set_seconds(tip, static_cast<double>(audio) * 8 / (static_cast<double>(first->bitrate) * 1000));
  return Outcome::parsed();
}

}  // namespace tarvo::scout
