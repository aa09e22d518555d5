#include "desktop/core/windows/page_log_wait.h"

#include <gtest/gtest.h>

namespace desktop {
namespace {

using namespace std::chrono_literals;

TEST(PageLogWait, a_close_goes_on_once_every_page_asked_has_answered_or_a_second_has_passed) {
  const auto start = std::chrono::steady_clock::time_point{} + 1000h;
  // Each case: appends made before the ask, pages asked, then appends and
  // time since the ask when the close looks again.
  const struct {
    const char* what;
    std::uint64_t before;
    std::size_t pages;
    std::uint64_t appends;
    std::chrono::milliseconds after;
    bool over;
  } cases[] = {
      {"the one page answered", 7, 1, 8, 20ms, true},
      {"no answer yet", 7, 1, 7, 20ms, false},
      {"no answer just before the bound", 7, 1, 7, 999ms, false},
      {"no answer at the bound", 7, 1, 7, 1000ms, true},
      {"one of two pages answered", 0, 2, 1, 500ms, false},
      {"both pages answered", 0, 2, 2, 500ms, true},
      {"an append of the page's own timer as well as the answer", 3, 1, 5, 10ms, true},
      {"no page to ask", 4, 0, 4, 0ms, true},
  };
  for (const auto& c : cases) {
    const PageLogWait wait = page_log_wait(c.before, c.pages, start);
    EXPECT_EQ(page_log_wait_over(wait, c.appends, start + c.after), c.over) << c.what;
  }
}

}  // namespace
}  // namespace desktop
