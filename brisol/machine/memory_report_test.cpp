/*
 * Checks the report against a fixture tree with known figures, then the bounded wait for the web
 * view's list with a prompt, a late and a throwing lister.
 */
#include "brisol/machine/memory_report.h"

#include <gtest/gtest.h>

#include <future>

#include "brisol/machine/fixture_tree_test.h"

namespace brisol {
namespace {

using namespace std::chrono_literals;

TEST(MemoryGather, host_first_then_the_web_views_rows_a_vanished_one_at_zero) {
  testing::FixtureTree tree;
  tree.write("proc/meminfo",
             "MemTotal: 2000 kB\nMemAvailable: 500 kB\nCommitLimit: 3 kB\nCommitted_AS: 2 kB\n");
  tree.write("proc/10/status", "VmRSS: 40 kB\n");
  tree.write("proc/20/smaps_rollup", "Private_Clean: 1 kB\nPrivate_Dirty: 2 kB\n");
  // The total handed in, 4096 kB, differs from MemTotal, 2000 kB, to show which figure uses which:
  // `used` is 4096 - 500, `installed` is 2000.
  MemoryReport got = memory_gather(tree.root(), 4096 * 1024, 10, {{"utility", 20}, {"renderer", 30}});
  EXPECT_EQ(got.total, 4096u * 1024);
  EXPECT_EQ(got.installed, 2000u * 1024) << "no memory blocks: the managed total";
  EXPECT_EQ(got.used, (4096u - 500) * 1024);
  EXPECT_EQ(got.available, 500u * 1024);
  // The listing has no Cached line, so that detail is left out.
  ASSERT_EQ(got.details.size(), 2u);
  ASSERT_EQ(got.processes.size(), 3u);
  EXPECT_EQ(got.processes[0].kind, "host");
  EXPECT_EQ(got.processes[0].pid, 10u);
  EXPECT_EQ(got.processes[0].bytes, 40u * 1024);
  EXPECT_EQ(got.processes[1].kind, "utility");
  EXPECT_EQ(got.processes[1].bytes, 3u * 1024);
  EXPECT_EQ(got.processes[2].kind, "renderer");
  EXPECT_EQ(got.processes[2].pid, 30u);
  EXPECT_EQ(got.processes[2].bytes, 0u) << "ended between listing and measuring";
}

TEST(WebViewList, a_list_within_the_bound_is_taken_a_late_one_dropped) {
  auto prompt = webview_list_within([] { return std::vector<WebViewProcess>{{"gpu", 5}}; }, 60s);
  ASSERT_EQ(prompt.size(), 1u);
  EXPECT_EQ(prompt[0].kind, "gpu");

  // The late list is held until the wait has answered: a wait that outlasted
  // its bound would answer only once the hold gives up, with the list.
  std::promise<void> answered;
  // The future is shared because std::function needs a lambda that can be copied.
  auto let_go = answered.get_future().share();
  auto late = webview_list_within(
      [let_go] {
        // The hold has its own limit, so a wait that ignored its bound fails the test instead of
        // hanging it.
        let_go.wait_for(30s);
        return std::vector<WebViewProcess>{{"gpu", 5}};
      },
      50ms);
  answered.set_value();
  EXPECT_TRUE(late.empty()) << "the wait ends at the bound";

  // The exception is caught on the lister's thread, where it would otherwise end the process.
  auto broken = webview_list_within([]() -> std::vector<WebViewProcess> { throw 1; }, 60s);
  EXPECT_TRUE(broken.empty());
}

}  // namespace
}  // namespace brisol
