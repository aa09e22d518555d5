#pragma once
// The text readers of the QuickTime metadata, exposed for their tests: the
// creation date with its zone, and an ISO 6709 place. Pure functions over at
// most 64 bytes; no allocation.

#include <optional>
#include <string_view>
#include <utility>

#include "tarvo/scout/slices.h"
#include "tarvo/scout/tip.h"

namespace tarvo::scout {

// "YYYY-MM-DDTHH:MM:SS" followed by "Z", "+HHMM" or "+HH:MM" (or nothing): the
// zero When when no date is read.
When read_zoned_date(Bytes text);

// A signed decimal: a required sign, 1 to 9 digits, and optionally "." and
// digits (1 to 9 of them count; more are skipped). The value and the text
// after what was read.
std::optional<std::pair<double, Bytes>> parse_signed_decimal(Bytes text);

// "+DD.DDDD+DDD.DDDD..." as decimal degrees, or none.
std::optional<Place> parse_iso6709(Bytes text);

}  // namespace tarvo::scout
