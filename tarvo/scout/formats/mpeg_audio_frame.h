#pragma once
// MPEG audio frame headers and the ADTS test: soft reads (bytes not held
// make them false, never an Outcome). Used by the recogniser's MP3 test and
// by the MP3 reader.

#include <cstdint>

#include "tarvo/scout/slices.h"

namespace tarvo::scout {

struct FrameHeader {
  bool valid = false;
  std::uint32_t side_info = 0;       // bytes of side information after the header
  std::uint64_t length = 0;          // the whole frame, header included
  std::uint32_t bitrate = 0;         // kbit/s
  std::uint32_t sample_rate = 0;     // Hz
  std::uint32_t samples_per_frame = 0;
  std::uint32_t layer = 0;           // the code: 1 Layer III, 2 Layer II, 3 Layer I
};

FrameHeader read_frame_header(Slices& slices, std::uint64_t offset);

bool is_adts(Slices& slices, std::uint64_t offset);

}  // namespace tarvo::scout
