#include "brisol/allocator.h"

#include <malloc.h>

#include <mutex>

namespace brisol {
namespace {

// The allocator's own size above which the top of an arena goes back to the
// system when it is freed.
constexpr std::size_t trim_bytes = 128u << 10;

struct Policy {
  std::mutex lock;
  bool big_blocks_mapped = false;
  int keepers = 0;
};

Policy& policy() {
  static Policy the_policy;
  return the_policy;
}

void map_big_blocks() {
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(big_block_bytes));
  ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(trim_bytes));
}

}  // namespace

void allocator_map_big_blocks() {
  Policy& p = policy();
  std::lock_guard guard(p.lock);
  p.big_blocks_mapped = true;
  if (p.keepers == 0) map_big_blocks();
}

void allocator_trim() { ::malloc_trim(0); }

BigBlocksKept::BigBlocksKept() {
  Policy& p = policy();
  std::lock_guard guard(p.lock);
  if (p.keepers++ > 0 || !p.big_blocks_mapped) return;
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kept_block_bytes));
  // Twice the threshold, as the allocator sets it when left to itself: a
  // freed block at the top of an arena stays for the next job.
  ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kept_block_bytes));
}

BigBlocksKept::~BigBlocksKept() {
  Policy& p = policy();
  std::lock_guard guard(p.lock);
  if (--p.keepers > 0 || !p.big_blocks_mapped) return;
  map_big_blocks();
  ::malloc_trim(0);
}

}  // namespace brisol
