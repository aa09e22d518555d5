#pragma once
// The formats known by their magic bytes at offset 0 alone, with no reader.

#include <optional>
#include <string_view>

#include "tarvo/scout/slices.h"

namespace tarvo::scout {

struct SignatureRow {
  std::string_view magic;
  std::string_view format;
  std::string_view kind;  // empty for a format without a kind
};

// The first row whose magic stands at offset 0: tried against the tip when
// it fits there (raising `depth`, match or not), else against a window that
// begins at offset 0 and holds it whole.
std::optional<SignatureRow> match_signature(Slices& slices);

}  // namespace tarvo::scout
