/*
 * Checks the process readers on made-up proc trees, with a few reads of this very process. stat_of
 * writes the parent links that webview_processes turns into a tree, and symbolic links stand for
 * the executables it compares and names. Descendants come back in pid order, which the index-based
 * expectations rely on. Where a pid has no exe link, the code must fall back on its command line
 * or short name.
 */
#include "brisol/machine/processes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "brisol/machine/fixture_tree_test.h"

namespace brisol {
namespace {

using testing::FixtureTree;

// The parent lands in field 4 and 12345 in field 22, the start time, counting the pid as field 1
// and the name as field 2.
std::string stat_of(std::uint32_t pid, const std::string& name, std::uint32_t parent) {
  return std::to_string(pid) + " (" + name + ") S " + std::to_string(parent) +
         " 1 1 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 1 0 12345 1000 100\n";
}

TEST(ProcessStat, fields_are_counted_after_the_last_parenthesis) {
  // Counting from the first ')' would give 99 as the parent; counting from the last gives 42.
  EXPECT_EQ(stat_parent(stat_of(7, "a) S 99 (b", 42)), 42u);
  EXPECT_EQ(stat_parent(stat_of(7, "plain", 1)), 1u);
  EXPECT_EQ(stat_field(stat_of(7, "x y", 3), 22), "12345");
  EXPECT_FALSE(stat_parent("7 (no close S 1"));
  // The text ends at field 3, so there is no parent to read. In the next line the parent is there,
  // but -1 does not parse as unsigned.
  EXPECT_FALSE(stat_parent("7 (cut) S"));
  EXPECT_FALSE(stat_parent("7 (bad) S -1 2"));
  EXPECT_FALSE(stat_field("7 (short) S 1", 22));
}

TEST(ProcessMemory, private_pages_then_the_resident_set_then_zero) {
  FixtureTree tree;
  tree.write("proc/10/smaps_rollup", "Rss: 900 kB\nPrivate_Clean: 100 kB\nPrivate_Dirty: 200 kB\n");
  tree.write("proc/10/status", "VmRSS: 900 kB\n");
  // Private pages that add up to 0 are taken as no answer, so process 11 falls through to its
  // VmRSS of 700 kB. The tab and spaces before that number must be skipped.
  tree.write("proc/11/smaps_rollup", "Rss: 0 kB\nPrivate_Clean: 0 kB\nPrivate_Dirty: 0 kB\n");
  tree.write("proc/11/status", "Name: x\nVmRSS:\t  700 kB\n");
  tree.write("proc/12/status", "VmRSS: 600 kB\n");  // smaps_rollup unreadable
  // Without a VmRSS line the result is 0, the same as for a process that has no files at all.
  tree.write("proc/13/status", "Name: kernel thread\n");
  EXPECT_EQ(process_memory(tree.root(), 10), 300u * 1024);
  EXPECT_EQ(process_memory(tree.root(), 11), 700u * 1024);
  EXPECT_EQ(process_memory(tree.root(), 12), 600u * 1024);
  EXPECT_EQ(process_memory(tree.root(), 13), 0u);
  EXPECT_EQ(process_memory(tree.root(), 14), 0u) << "a process that ended";
  EXPECT_GT(process_memory("/", static_cast<std::uint32_t>(::getpid())), 0u);
}

TEST(ResidentMemory, the_second_figure_of_statm_in_pages) {
  FixtureTree tree;
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  // A resident count of 0 is a real answer and differs from none. "25x" fails because the number
  // must end at a blank, a newline or the end of the text, and the twenty-digit figure does not
  // fit in 64 bits.
  const struct {
    const char* statm;
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      {"1000 250 40 1 0 300 0\n", 250 * page},
      {"1000 0 0 1 0 300 0\n", 0},
      {"1000 7\n", 7 * page},
      {"1000\n", std::nullopt},
      {"1000 x 40\n", std::nullopt},
      {"1000 25x 40\n", std::nullopt},
      {"1 99999999999999999999 0\n", std::nullopt},
  };
  std::uint32_t pid = 100;
  for (const auto& c : cases) {
    tree.write("proc/" + std::to_string(pid) + "/statm", c.statm);
    EXPECT_EQ(resident_memory(tree.root(), pid), c.bytes) << c.statm;
    ++pid;
  }
  EXPECT_EQ(resident_memory(tree.root(), 999), std::nullopt) << "a process that ended";
  EXPECT_GT(resident_memory("/", static_cast<std::uint32_t>(::getpid())).value_or(0), 0u);
}

TEST(WebViewProcesses, helpers_among_the_descendants_by_program_name) {
  FixtureTree tree;
  // 100 is us; 200 the sandbox launcher; 300 and 301 its children; 400 not ours.
  tree.write("proc/100/stat", stat_of(100, "vamu", 1));
  tree.write("proc/200/stat", stat_of(200, "bwrap", 100));
  // The short name is cut at 15 bytes and matches no full program name; the exe link below decides
  // the kind.
  tree.write("proc/300/stat", stat_of(300, "WebKitWebProces", 200));
  tree.link("proc/300/exe", "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebProcess");
  tree.write("proc/301/stat", stat_of(301, "WebKitNetworkPr", 200));
  // The explicit length of 38 keeps the zero bytes that separate the arguments, and counts the
  // literal's own terminator. Each octal escape takes three digits, so the 7 and the 12 remain
  // text. The program is what stands before the first zero byte.
  tree.write("proc/301/cmdline", std::string("/usr/lib/x/WebKitNetworkProcess\0007\00012\0", 38));
  tree.write("proc/150/stat", stat_of(150, "WebKitGPUProces", 100));  // exe and cmdline unreadable
  // These 15 bytes are compared with the first 15 of each helper's name, which is how a cut name
  // still finds "gpu".
  tree.write("proc/150/comm", "WebKitGPUProces\n");
  tree.write("proc/160/stat", stat_of(160, "xdg-dbus-proxy", 100));
  tree.link("proc/160/exe", "/usr/bin/xdg-dbus-proxy");
  tree.write("proc/400/stat", stat_of(400, "WebKitWebProces", 1));
  tree.link("proc/400/exe", "/usr/lib/x/WebKitWebProcess");
  tree.write("proc/500/stat", stat_of(500, "WebKitWebProces", 300));
  // This helper sits below another helper, so the walk must go on past a match. The " (deleted)"
  // suffix is removed before the name is compared.
  tree.link("proc/500/exe", "/usr/lib/x/WebKitWebProcess (deleted)");
  tree.write("proc/self/stat", stat_of(100, "vamu", 1));  // not a pid
  // With no ')' there is no parent, so 600 never enters the tree.
  tree.write("proc/600/stat", "garbage");

  auto got = webview_processes(tree.root(), 100);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].kind, "gpu");
  EXPECT_EQ(got[0].pid, 150u);
  EXPECT_EQ(got[1].kind, "renderer");
  EXPECT_EQ(got[1].pid, 300u);
  EXPECT_EQ(got[2].kind, "utility");
  EXPECT_EQ(got[2].pid, 301u);
  EXPECT_EQ(got[3].kind, "renderer");
  EXPECT_EQ(got[3].pid, 500u);
  EXPECT_TRUE(webview_processes(tree.root(), 999).empty());
}

// Compares executables, not names, to decide where the walk ends, and starts it from three
// different processes in one tree.
TEST(WebViewProcesses, the_walk_stops_at_a_window_the_program_opened) {
  FixtureTree tree;
  const std::string vamu = "/opt/vamu/vamu";
  // 100 is us with our renderer 110; 200 a video window we opened, with its
  // own launcher 210 and renderer 220 and network process 221; 300 a copy of
  // another program below us, whose helper 310 is ours to count; 400 a copy
  // of ours whose executable was replaced since it started.
  tree.write("proc/100/stat", stat_of(100, "vamu", 1));
  tree.link("proc/100/exe", vamu);
  tree.write("proc/110/stat", stat_of(110, "WebKitWebProces", 100));
  tree.link("proc/110/exe", "/usr/lib/x/WebKitWebProcess");
  tree.write("proc/200/stat", stat_of(200, "vamu", 100));
  tree.link("proc/200/exe", vamu);
  tree.write("proc/210/stat", stat_of(210, "bwrap", 200));
  tree.link("proc/210/exe", "/usr/bin/bwrap");
  tree.write("proc/220/stat", stat_of(220, "WebKitWebProces", 210));
  tree.link("proc/220/exe", "/usr/lib/x/WebKitWebProcess");
  tree.write("proc/221/stat", stat_of(221, "WebKitNetworkPr", 200));
  tree.link("proc/221/exe", "/usr/lib/x/WebKitNetworkProcess");
  tree.write("proc/300/stat", stat_of(300, "vamu", 100));  // its name is no test
  tree.link("proc/300/exe", "/usr/bin/other");
  tree.write("proc/310/stat", stat_of(310, "WebKitGPUProces", 300));
  tree.link("proc/310/exe", "/usr/lib/x/WebKitGPUProcess");
  tree.write("proc/400/stat", stat_of(400, "vamu", 110));
  // Once the suffix is cut this equals our own path, so 400 is skipped, and 410 below it is never
  // reached.
  tree.link("proc/400/exe", vamu + " (deleted)");
  tree.write("proc/410/stat", stat_of(410, "WebKitWebProces", 400));
  tree.link("proc/410/exe", "/usr/lib/x/WebKitWebProcess");

  const auto pids = [](const std::vector<WebViewProcess>& list) {
    std::vector<std::uint32_t> out;
    for (const auto& process : list) out.push_back(process.pid);
    return out;
  };
  // 110 is our own renderer and 310 lies under the other program. 220 and 221 hang below the
  // window at 200, so they stay out.
  EXPECT_EQ(pids(webview_processes(tree.root(), 100)), (std::vector<std::uint32_t>{110, 310}));
  // The video window counts its own, and not its opener's.
  EXPECT_EQ(pids(webview_processes(tree.root(), 200)), (std::vector<std::uint32_t>{220, 221}));
  // Started from 400, the walk takes 410, because the starting process itself is not tested as a
  // copy.
  EXPECT_EQ(pids(webview_processes(tree.root(), 400)), (std::vector<std::uint32_t>{410}));
}

// Two empty paths compare equal. Without the check that our own path is known, 200 would pass for
// a copy of us and 220 would be lost.
TEST(WebViewProcesses, two_unreadable_executables_are_not_the_same_program) {
  FixtureTree tree;
  // Neither we nor the sandbox launcher 200 let our executables be read.
  tree.write("proc/100/stat", stat_of(100, "vamu", 1));
  tree.write("proc/200/stat", stat_of(200, "bwrap", 100));
  tree.write("proc/220/stat", stat_of(220, "WebKitWebProces", 200));
  tree.link("proc/220/exe", "/usr/lib/x/WebKitWebProcess");
  auto got = webview_processes(tree.root(), 100);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].pid, 220u);
}

TEST(WebViewProcesses, a_parent_loop_in_the_listing_ends) {
  FixtureTree tree;
  // Each process names the other as its parent. The walk takes 3 from 2, then meets 2 again and
  // skips it as the starting pid, so the waiting list runs empty.
  tree.write("proc/2/stat", stat_of(2, "a", 3));
  tree.write("proc/3/stat", stat_of(3, "WebKitWebProces", 2));
  tree.link("proc/3/exe", "/x/WebKitWebProcess");
  auto got = webview_processes(tree.root(), 2);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].pid, 3u);
}

}  // namespace
}  // namespace brisol
