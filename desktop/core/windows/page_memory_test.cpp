#include "desktop/core/windows/page_memory.h"

#include <gtest/gtest.h>

namespace desktop {
namespace {

constexpr std::uint64_t gib = 1024ull * 1024 * 1024;

TEST(PageMemory, a_quarter_of_the_machine_up_to_two_gigabytes_with_thresholds_the_engine_takes) {
  const struct {
    std::uint64_t total;
    std::uint32_t limit_mb;
  } cases[] = {
      {24 * gib, 2048}, {8 * gib, 2048}, {6 * gib, 1536}, {4 * gib, 1024}, {gib, 256}, {0, 0},
  };
  for (const auto& c : cases) {
    const WebProcessMemory memory = web_process_memory(c.total);
    EXPECT_EQ(memory.limit_mb, c.limit_mb) << c.total;
    // The engine refuses thresholds out of this order, and keeps its own.
    EXPECT_GT(memory.conservative, 0.0);
    EXPECT_LT(memory.conservative, memory.strict);
    EXPECT_LT(memory.strict, 1.0);
    EXPECT_GT(memory.kill, memory.strict);
    EXPECT_GT(memory.poll_seconds, 0.0);
  }
}

}  // namespace
}  // namespace desktop
