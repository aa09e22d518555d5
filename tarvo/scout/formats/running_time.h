#pragma once
// What the readers of timed formats share: the running-time rule, and the
// reads of a file's end (the window of its last 64 KiB, and the backward
// search for a pattern over the bytes held).

#include <cstdint>
#include <optional>
#include <string_view>

#include "tarvo/scout/slices.h"
#include "tarvo/scout/tip.h"

namespace tarvo::scout {

// A running time is kept only when it is a finite number above 0; anything
// else (0, negative, infinite, not a number) stores 0.
void set_seconds(Tip& tip, double seconds);

// True when the tip, or the window (its offset plus its length, saturating),
// reaches the file's stated size.
bool reaches_end(const Slices& slices);

// NotInSlices at max(0, size - 65536) with a reason of the reader's: the
// second window then holds the file's last 64 KiB.
Outcome end_window(const Slices& slices, std::string_view reason);

// The file offset of the last whole occurrence of the pattern that ends at or
// before `bound`: searched in the window first, then, when the window has
// none, in the tip. The bytes between the two are not searched, and the scan
// does not raise `depth` (only the reads a reader makes at the match do).
std::optional<std::uint64_t> find_last(const Slices& slices, Bytes pattern, std::uint64_t bound);
std::optional<std::uint64_t> find_last(const Slices& slices, std::string_view pattern, std::uint64_t bound);

}  // namespace tarvo::scout
