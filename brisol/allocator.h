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
// A long run of small media jobs pays that price on every job, though: the
// media library's probe of a file takes a zeroed block of 10 MiB, and on a
// mapping of its own each probe faults all of it in afresh (measured, in a
// window's process with the probes of an inventory: three times the time of
// the same probes in the sandboxed worker, whose allocator is left to
// itself). While a `BigBlocksKept` lives, blocks below `kept_block_bytes`
// come from the arenas and the arenas keep what is freed at their top, for
// all of the process's work meanwhile; when the last one goes, big blocks
// get mappings of their own again and the arenas are trimmed. In a process
// that does not map big blocks it does nothing.
//
// Threads: `allocator_map_big_blocks` is called once, early in the process;
// `allocator_trim` from any thread; a `BigBlocksKept` is made and dropped on
// any thread. None fails in a way a caller can act on.

#include <cstddef>

namespace brisol {

// The size from which a block gets a mapping of its own.
inline constexpr std::size_t big_block_bytes = 1u << 20;

// Fixes that size at `big_block_bytes`.
void allocator_map_big_blocks();

// Hands the free pages of every arena back to the system.
void allocator_trim();

// Below this size blocks come from the arenas while a `BigBlocksKept` lives:
// above the probe's 10 MiB, below a 4K frame's 33 MB.
inline constexpr std::size_t kept_block_bytes = 16u << 20;

class BigBlocksKept {
 public:
  BigBlocksKept();
  ~BigBlocksKept();
  BigBlocksKept(const BigBlocksKept&) = delete;
  BigBlocksKept& operator=(const BigBlocksKept&) = delete;
};

}  // namespace brisol
