#include "brisol/media/mpv_deadline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brisol {
namespace {

using namespace std::chrono_literals;

TEST(DeadlineAfter, refuses_what_is_not_above_zero_and_finite) {
  struct Case {
    double seconds;
    std::string failure;
  };
  const Case cases[] = {
      {0, "expected a deadline in seconds above zero: 0"},
      {-0.0, "expected a deadline in seconds above zero: -0"},
      {-1, "expected a deadline in seconds above zero: -1"},
      {-2.5, "expected a deadline in seconds above zero: -2.5"},
      {std::numeric_limits<double>::infinity(), "expected a deadline in seconds above zero: inf"},
      {std::nan(""), "expected a deadline in seconds above zero: NaN"},
      {18446744073709551616.0,
       "expected a deadline in seconds that the clock can reach: 18446744073709552000"},
      {1e300, "expected a deadline in seconds that the clock can reach: 1" + std::string(300, '0')},
  };
  for (const Case& c : cases) EXPECT_EQ(deadline_after(c.seconds).error(), c.failure);
}

TEST(DeadlineAfter, lies_the_seconds_ahead_at_nanosecond_resolution) {
  const Deadline now{std::chrono::seconds(1000)};
  struct Case {
    double seconds;
    std::chrono::nanoseconds ahead;
  };
  const Case cases[] = {{10, 10s}, {2.5, 2500ms}, {1e-9, 1ns}, {0.0000001, 100ns}, {1e9, 1'000'000'000s}};
  for (const Case& c : cases) EXPECT_EQ(deadline_after(c.seconds, now).value() - now, c.ahead) << c.seconds;
  // The clock's end, less what has passed, is the most that can be asked.
  const Deadline late{std::chrono::nanoseconds(std::numeric_limits<std::int64_t>::max() - 5'000'000'000)};
  EXPECT_TRUE(deadline_after(4, late));
  EXPECT_FALSE(deadline_after(5, late));
}

TEST(SecondsLeft, counts_down_to_zero_and_stays_there) {
  const Deadline deadline{std::chrono::seconds(100)};
  EXPECT_DOUBLE_EQ(seconds_left(deadline, deadline - 1500ms), 1.5);
  EXPECT_DOUBLE_EQ(seconds_left(deadline, deadline - 1ns), 1e-9);
  EXPECT_EQ(seconds_left(deadline, deadline), 0);
  EXPECT_EQ(seconds_left(deadline, deadline + 1s), 0);
}

}  // namespace
}  // namespace brisol
