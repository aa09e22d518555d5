#include "brisol/allocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace brisol {
namespace {

// This process's resident bytes.
std::size_t resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

// What a decoder thread does to the allocator: a big block freed (which
// would raise the allocator's own threshold), then many big blocks with
// small ones kept between them, the big ones freed while the small ones
// live on. Answers the resident bytes it left behind.
std::size_t kept_after_big_blocks(std::size_t block, int count) {
  std::size_t kept = 0;
  std::thread([&] {
    void* volatile first = std::malloc(block + 4096);  // volatile: not optimised away
    std::memset(first, 1, 64);
    std::free(first);
    std::vector<void*> big, small;
    const std::size_t before = resident_bytes();
    for (int i = 0; i < count; ++i) {
      big.push_back(std::malloc(block));
      std::memset(big.back(), i + 1, block);
      small.push_back(std::malloc(64));
      std::memset(small.back(), i + 1, 64);
    }
    for (void* p : big) std::free(p);
    const std::size_t after = resident_bytes();
    kept = after > before ? after - before : 0;
    for (void* p : small) std::free(p);
  }).join();
  return kept;
}

TEST(Allocator, big_blocks_go_back_to_the_system_once_freed) {
  allocator_map_big_blocks();
  // 96 MiB in blocks of 4 MiB, each below the raised threshold the
  // allocator would otherwise keep in the thread's arena.
  const std::size_t block = 4u << 20;
  const int count = 24;
  const std::size_t kept = kept_after_big_blocks(block, count);
  EXPECT_LT(kept, 16u << 20) << "of " << count << " freed blocks of " << block << " bytes, " << kept
                             << " resident bytes were kept";
}

}  // namespace
}  // namespace brisol
