/*
 * Checks the memory readers against made-up proc and sys trees, then against the running machine.
 * The tests write listings into a FixtureTree and pass its root() in place of "/", so the expected
 * figures are exact. Listings count in kB and results in bytes, hence the factor 1024 throughout.
 * KeptTotal takes a callable instead, which lets its test count how often the total is asked for.
 */
#include "brisol/machine/memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "brisol/machine/fixture_tree_test.h"

namespace brisol {
namespace {

using testing::FixtureTree;

// MemTotal here differs from the total handed over in five of the six cases below, so a used
// figure computed from the listing's own total would show up as a mismatch.
std::string meminfo(const std::string& extra) {
  return "MemTotal:       16384000 kB\nMemFree:         1000000 kB\n" + extra;
}

TEST(SystemMemory, figures_come_from_meminfo_and_used_is_measured_against_the_kept_total) {
  struct Case {
    const char* what;
    std::string listing;
    std::uint64_t total;
    std::uint64_t used, available;
    std::vector<std::pair<std::string, std::uint64_t>> details;
  };
  // With a kept total of 100 KiB and 10 KiB available, used must be 90 KiB. Missing commit figures
  // still appear as 0, while a missing Cached drops its entry; a Cached of 0 that is listed keeps
  // it. Without a readable MemAvailable everything stays empty.
  const Case cases[] = {
      {"all figures",
       meminfo(
           "MemAvailable:    4000000 kB\nCached:  2000 kB\nCommitLimit:  9000 kB\nCommitted_AS: 7000 kB\n"),
       16384000ull * 1024,
       (16384000ull - 4000000) * 1024,
       4000000ull * 1024,
       {{"Committed", 7000 * 1024}, {"Commit limit", 9000 * 1024}, {"Cached", 2000 * 1024}}},
      {"no cache figure: two details",
       meminfo("MemAvailable: 10 kB\nCommitLimit: 5 kB\nCommitted_AS: 3 kB\n"),
       1024 * 100,
       1024 * 90,
       1024 * 10,
       {{"Committed", 3 * 1024}, {"Commit limit", 5 * 1024}}},
      {"committed past its limit stands as given",
       meminfo("MemAvailable: 10 kB\nCommitLimit: 5 kB\nCommitted_AS: 30 kB\nCached: 0 kB\n"),
       1024 * 100,
       1024 * 90,
       1024 * 10,
       {{"Committed", 30 * 1024}, {"Commit limit", 5 * 1024}, {"Cached", 0}}},
      {"a kept total below available: used 0",
       meminfo("MemAvailable: 10 kB\n"),
       1024,
       0,
       10 * 1024,
       {{"Committed", 0}, {"Commit limit", 0}}},
      {"no available figure: nothing", meminfo("Cached: 5 kB\n"), 1024, 0, 0, {}},
      {"a broken number: nothing", meminfo("MemAvailable: lots kB\n"), 1024, 0, 0, {}},
  };
  for (const Case& c : cases) {
    FixtureTree tree;
    tree.write("proc/meminfo", c.listing);
    SystemMemory got = system_memory(tree.root(), c.total);
    EXPECT_EQ(got.used, c.used) << c.what;
    EXPECT_EQ(got.available, c.available) << c.what;
    // This must stop the test on a mismatch, because the loop below indexes got.details by the
    // expected count.
    ASSERT_EQ(got.details.size(), c.details.size()) << c.what;
    for (std::size_t i = 0; i < c.details.size(); ++i) {
      EXPECT_EQ(got.details[i].name, c.details[i].first) << c.what;
      EXPECT_EQ(got.details[i].bytes, c.details[i].second) << c.what;
    }
  }
  FixtureTree empty;
  SystemMemory none = system_memory(empty.root(), 1024);
  EXPECT_EQ(none.used + none.available + none.details.size(), 0u);
}

TEST(InstalledMemory, online_blocks_then_the_managed_total_then_zero) {
  FixtureTree tree;
  tree.write("proc/meminfo", meminfo(""));
  EXPECT_EQ(installed_memory(tree.root()), 16384000ull * 1024) << "no memory blocks listed";
  // The block size is hexadecimal without a prefix, so this reads as 0x8000000, or 128 MiB.
  tree.write("sys/devices/system/memory/block_size_bytes", "8000000\n");
  tree.write("sys/devices/system/memory/memory0/online", "1\n");
  tree.write("sys/devices/system/memory/memory1/online", "1\n");
  // Block 2 is offline, and memoryx and power further down carry no block number. Blocks 0, 1 and
  // 32 remain, giving 3 * 128 = 384 MiB; the gap in the numbering does not matter.
  tree.write("sys/devices/system/memory/memory2/online", "0\n");
  tree.write("sys/devices/system/memory/memory32/online", "1\n");
  tree.write("sys/devices/system/memory/memoryx/online", "1\n");
  tree.write("sys/devices/system/memory/power/online", "1\n");
  EXPECT_EQ(installed_memory(tree.root()), 3ull * 0x8000000);
  tree.write("sys/devices/system/memory/block_size_bytes", "zz\n");
  EXPECT_EQ(installed_memory(tree.root()), 16384000ull * 1024) << "an unreadable block size";
  FixtureTree empty;
  EXPECT_EQ(installed_memory(empty.root()), 0u);
}

TEST(KeptTotal, the_total_is_asked_once_and_zero_keeps_eight_gib) {
  std::atomic<int> asked{0};
  KeptTotal zero([&] {
    ++asked;
    // The pause holds the first call open, so that the other threads can reach get() before an
    // answer is kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return std::uint64_t{0};
  });
  std::vector<std::thread> racers;
  std::atomic<std::uint64_t> seen_sum{0};
  for (int i = 0; i < 8; ++i) racers.emplace_back([&] { seen_sum += zero.get(); });
  for (auto& racer : racers) racer.join();
  EXPECT_EQ(asked.load(), 1);
  EXPECT_EQ(seen_sum.load(), 8 * 8589934592ULL) << "every racer sees the one answer";
  EXPECT_EQ(zero.get(), 8589934592ULL);
  EXPECT_EQ(asked.load(), 1);

  FixtureTree tree;
  tree.write("proc/meminfo", "MemTotal: 0 kB\n");
  KeptTotal from_tree([&] { return physical_memory(tree.root()); });
  EXPECT_EQ(from_tree.get(), 8589934592ULL) << "a machine that reports 0";
  // The listing now gives a real total, yet the fallback of 8 GiB must stay: it is kept just like
  // a measured answer.
  tree.write("proc/meminfo", meminfo(""));
  EXPECT_EQ(from_tree.get(), 8589934592ULL) << "never asked again";
}

TEST(TotalMemory, this_machine_reports_its_memory) {
  EXPECT_GT(total_memory(), 64ull << 20);
  EXPECT_EQ(total_memory(), total_memory());
  // The installed figure and the total need not agree exactly, so half is the bound.
  EXPECT_GE(installed_memory("/"), total_memory() / 2);
}

}  // namespace
}  // namespace brisol
