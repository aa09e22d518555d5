/*
 * Steps through RIFF chunks from header to header, to find either a list by its type or a chunk by
 * its code. Both walks rest on header_at, which reads one header and works out where the next
 * chunk starts. Results are file offsets, so the range of a found list can serve as the start and
 * end of a further walk inside it. No state is kept between calls, and a failed read ends the walk
 * with its own Outcome.
 */
#include "tarvo/scout/formats/riff_walk.h"

#include <algorithm>

namespace tarvo::scout {
namespace {

constexpr std::uint32_t most_in_a_row = 256;

bool same(Bytes code, std::string_view name) {
  const Bytes n = as_bytes(name);
  return std::equal(code.begin(), code.end(), n.begin(), n.end());
}

struct Header {
  Bytes code;
  std::uint32_t size = 0;
  std::uint64_t next = 0;  // the data's end plus the pad byte of an odd size
};

Read<Header> header_at(Slices& s, std::uint64_t at) {
  const auto code = view_at(s, at, 4);
  if (!code) return code.error();
  const auto size_at = offset_sum(at, 4);
  if (!size_at) return Outcome::overflow();
  const auto size = read_u32le(s, *size_at);
  if (!size) return size.error();
  // A chunk at 100 with 5 bytes of data gives 100 + 8 + 5 + 1 = 114. The 8ull makes the sum
  // 64-bit, so a size near the 32-bit limit does not wrap.
  const auto next = offset_sum(at, 8ull + *size + (*size & 1u));
  if (!next) return Outcome::overflow();
  return Header{*code, *size, *next};
}

}  // namespace

Read<RiffRange> walk_riff_lists(Slices& s, std::uint64_t start, std::uint64_t end, std::string_view type) {
  std::uint64_t p = start;
  std::uint32_t other_chunks = 0;
  std::uint32_t other_lists = 0;
  for (;;) {
    // Checked before the header is read, so an empty or reversed range ends here without a read.
    if (p >= end) return Outcome::malformed("no such chunk");
    const auto chunk = header_at(s, p);
    if (!chunk) return chunk.error();
    if (!same(chunk->code, "LIST")) {
      if (++other_chunks == most_in_a_row) return Outcome::limit("more chunks than the walk allows");
    } else {
      const auto type_at = offset_sum(p, 8);
      if (!type_at) return Outcome::overflow();
      const auto list_type = view_at(s, *type_at, 4);
      if (!list_type) return list_type.error();
      if (same(*list_type, type)) {
        // The list's type fills the first 4 data bytes, so children start 12 bytes in. A list at
        // 100 of size 20 gives 112 to 128, without any pad byte.
        const auto begin = offset_sum(p, 12), data_end = offset_sum(p, 8ull + chunk->size);
        if (!begin || !data_end) return Outcome::overflow();
        return RiffRange{*begin, *data_end};
      }
      if (++other_lists == most_in_a_row) return Outcome::limit("more lists than the walk allows");
      other_chunks = 0;
    }
    p = chunk->next;
  }
}

Read<RiffChunk> find_riff_chunk(Slices& s, std::uint64_t start, std::uint64_t end, std::string_view code) {
  std::uint64_t p = start;
  for (std::uint32_t chunks = 0;; ++chunks) {
    if (p >= end) return Outcome::malformed("no such chunk");
    if (chunks == most_in_a_row) return Outcome::limit("more chunks than the walk allows");
    const auto chunk = header_at(s, p);
    if (!chunk) return chunk.error();
    // p + 8 needs no check of its own: header_at has already formed a sum at least that large
    // without overflow.
    if (same(chunk->code, code)) return RiffChunk{p + 8, chunk->size};
    p = chunk->next;
  }
}

}  // namespace tarvo::scout
