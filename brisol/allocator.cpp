#include "brisol/allocator.h"

#include <malloc.h>

namespace brisol {

void allocator_map_big_blocks() { ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(big_block_bytes)); }

void allocator_trim() { ::malloc_trim(0); }

}  // namespace brisol
