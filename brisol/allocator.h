#pragma once
// The C library's allocator in a long-lived process whose work comes in big,
// short-lived blocks (a 4K frame is 33 MB, and the media library's decoder
// threads each allocate in an arena of their own).
//
// Left to itself, the allocator raises the size above which a block gets a
// mapping of its own each time it frees such a block, up to 32 MiB; from then
// on, blocks below that size come from the per-thread arenas and stay there
// once freed. Fixing the size keeps every big block on a mapping of its own,
// unmapped when freed; the trim hands back what the arenas keep after a
// large job. The price: each such job faults its pages in afresh (some
// 260 MB for a 4K frame) instead of reusing what an arena kept, which costs
// less than a core that holds hundreds of megabytes for the rest of the run.
//
// Threads: `allocator_map_big_blocks` is called once, early in the process;
// `allocator_trim` from any thread. Neither fails in a way a caller can act on.

#include <cstddef>

namespace brisol {

// The size from which a block gets a mapping of its own.
inline constexpr std::size_t big_block_bytes = 1u << 20;

// Fixes that size at `big_block_bytes`.
void allocator_map_big_blocks();

// Hands the free pages of every arena back to the system.
void allocator_trim();

}  // namespace brisol
