#include "desktop/core/windows/page_endings.h"

#include <gtest/gtest.h>

#include <vector>

namespace desktop {
namespace {

using namespace std::chrono_literals;

TEST(PageEndings, the_page_starts_again_unless_it_ended_within_a_minute_of_the_last_ending) {
  const auto start = std::chrono::steady_clock::time_point{} + 1000h;
  // Each case: when the endings come, after the first, and the answers.
  const struct {
    const char* what;
    std::vector<std::chrono::milliseconds> at;
    std::vector<AfterPageEnding> answers;
  } cases[] = {
      {"one ending", {0ms}, {AfterPageEnding::StartAgain}},
      {"two a moment apart", {0ms, 2s}, {AfterPageEnding::StartAgain, AfterPageEnding::ShowMessage}},
      {"two just under a minute apart",
       {0ms, 59'999ms},
       {AfterPageEnding::StartAgain, AfterPageEnding::ShowMessage}},
      {"two a minute apart", {0ms, 60s}, {AfterPageEnding::StartAgain, AfterPageEnding::StartAgain}},
      // Each ending is measured from the one before it, not from the first.
      {"the second 70 s after the first, the third 40 s after it",
       {0ms, 70s, 110s},
       {AfterPageEnding::StartAgain, AfterPageEnding::StartAgain, AfterPageEnding::ShowMessage}},
  };
  for (const auto& c : cases) {
    PageEndings endings;
    std::vector<AfterPageEnding> answers;
    for (auto at : c.at) answers.push_back(page_ended(endings, start + at));
    EXPECT_EQ(answers, c.answers) << c.what;
  }
}

}  // namespace
}  // namespace desktop
