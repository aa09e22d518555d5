#pragma once
// Walks over the chunks of a RIFF form (32-bit little-endian sizes, a pad
// byte after an odd size), between a start and an end file offset.

#include <cstdint>
#include <string_view>

#include "tarvo/scout/slices.h"

namespace tarvo::scout {

struct RiffRange {
  std::uint64_t begin = 0;  // the list's first child chunk
  std::uint64_t end = 0;    // where the list's data ends
};

struct RiffChunk {
  std::uint64_t data = 0;  // 8 bytes after the chunk's start
  std::uint32_t size = 0;
};

// The content range of the first "LIST" of this type. Other chunks are
// passed over, at most 256 in a row (the count starts afresh after each
// list), and at most 256 lists of other types; the end reached first is
// Malformed "no such chunk".
Read<RiffRange> walk_riff_lists(Slices& slices, std::uint64_t start, std::uint64_t end, std::string_view type);

// The first chunk with this code among at most 256; the end reached first is
// Malformed "no such chunk".
Read<RiffChunk> find_riff_chunk(Slices& slices, std::uint64_t start, std::uint64_t end, std::string_view code);

}  // namespace tarvo::scout
