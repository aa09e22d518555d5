#include "brisol/allocator.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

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

// What each media probe takes, zeroed.
constexpr std::size_t probe_block = (10u << 20) + 64;

// Whether a block of `bytes` gets a mapping of its own.
bool mapped_on_its_own(std::size_t bytes) {
  const std::size_t before = ::mallinfo2().hblks;
  void* volatile block = std::malloc(bytes);
  std::memset(block, 1, 64);
  const bool mapped = ::mallinfo2().hblks > before;
  std::free(block);
  return mapped;
}

TEST(Allocator, while_big_blocks_are_kept_a_probe_sized_block_comes_from_the_arenas) {
  allocator_map_big_blocks();
  const std::size_t frame = 3840u * 2160 * 4;
  EXPECT_TRUE(mapped_on_its_own(probe_block));
  {
    const BigBlocksKept run;
    { const BigBlocksKept another_run; }
    EXPECT_FALSE(mapped_on_its_own(probe_block)) << "one run still keeps them";
    EXPECT_FALSE(mapped_on_its_own(4u << 20));
    EXPECT_TRUE(mapped_on_its_own(frame));
  }
  EXPECT_TRUE(mapped_on_its_own(probe_block));
  EXPECT_TRUE(mapped_on_its_own(4u << 20));
}

// The page faults of a zeroed probe-sized block taken and freed on a thread
// of its own, then trimmed, as a media probe's is.
long faults_of_a_probe_block() {
  long faults = 0;
  std::thread([&] {
    rusage before{};
    ::getrusage(RUSAGE_THREAD, &before);
    // Aligned, as the media library's own allocations are.
    void* block = nullptr;
    if (::posix_memalign(&block, 64, probe_block) != 0) std::abort();
    std::memset(block, 0, probe_block);
    rusage after{};
    ::getrusage(RUSAGE_THREAD, &after);
    std::free(block);
    faults = after.ru_minflt - before.ru_minflt;
  }).join();
  allocator_trim();
  return faults;
}

TEST(Allocator, while_big_blocks_are_kept_the_next_probe_block_is_not_faulted_in_afresh) {
  allocator_map_big_blocks();
  const BigBlocksKept run;
  (void)faults_of_a_probe_block();
  // 2,560 pages of 4 KiB when faulted in afresh.
  EXPECT_LT(faults_of_a_probe_block(), 256);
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
