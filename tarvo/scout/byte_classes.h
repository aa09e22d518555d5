#pragma once
// The classes of the tip's bytes and whether the tip reads as text.
//
//   nul        0
//   printable  9 to 13, 27 (escape), 32 to 126
//   high       128 to 255
//   control    1 to 8, 14 to 26, 28 to 31, 127

#include "tarvo/scout/slices.h"
#include "tarvo/scout/tip.h"

namespace tarvo::scout {

// One pass over the bytes; each count stops at the largest 32-bit value.
Counts count_byte_classes(Bytes tip);

struct TextOrBinary {
  bool text = false;
  bool binary = false;
};

// Empty: neither. A UTF-16 byte-order mark (FF FE or FE FF) in a tip of two
// bytes or more: text, whatever the counts. Any NUL: binary. Otherwise text
// when control x 100 is at most control + printable + high (saturating).
TextOrBinary text_or_binary(Bytes tip, const Counts& counts);

}  // namespace tarvo::scout
