#pragma once
// The recogniser: from the bytes held of one file to its Tip.
//
// It counts the tip's byte classes, tells text from binary, tries the
// signatures in one fixed order (recogniser.cpp), hands the file to the
// reader of the first that matches, turns the reader's Outcome into the
// Tip's reading, and finishes the display size, the orientation turn, the
// aspect, the date taken and the depth. It never fails, never reads outside
// the bytes it is given, allocates nothing, and keeps nothing between calls.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tarvo/scout/slices.h"
#include "tarvo/scout/tip.h"

namespace tarvo::scout {

struct Window {
  std::uint64_t offset = 0;
  Bytes bytes;  // may be shorter than asked, or empty
};

struct Scouted {
  Tip tip;
  // Where a second window would let the reading go further; only for a call
  // without a window, and only below the size.
  std::optional<std::uint64_t> wanted_offset;
};

Scouted scout_slices(Bytes tip, std::optional<Window> window, std::uint64_t size);

// The last steps of every reading: the display size from the raster and the
// pixel aspect (products in 128 bits), the quarter turn of orientations 5 to
// 8, the aspect when the display differs from the raster, the date taken,
// and the depth (saturated to 32 bits).
void finish_tip(Tip& tip, std::uint64_t depth);

// One row of the signature order, exposed for the tests: the signature test
// and the reader it hands the file to.
struct SignatureTest {
  std::string_view name;
  bool (*matches)(Slices& slices, const Tip& tip);
  Outcome (*read)(Slices& slices, Tip& tip);
};
std::span<const SignatureTest> signature_order();

// 47 (hex) at 0, 188 and 376, or at 4, 196 and 388; each byte read like a
// one-byte soft read, tested left to right.
bool is_mpegts(Slices& slices);

}  // namespace tarvo::scout
