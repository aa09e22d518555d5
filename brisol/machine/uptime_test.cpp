/*
 * Checks the age arithmetic on fixed stat texts, then reads this process twice around a short
 * sleep to see its age grow.
 */
#include "brisol/machine/uptime.h"

#include <gtest/gtest.h>
#include <time.h>

namespace brisol {
namespace {

TEST(ProcessAge, from_the_start_ticks_to_the_boot_clock) {
  const std::string stat = "42 (name with ) paren) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 12345 1000 100\n";
  // 12345 ticks at 100 per second are 123450 ms after boot, so at 200 s the age is 76550 ms.
  EXPECT_EQ(process_age_ms(stat, 100, 200'000'000'000), 200'000u - 123'450u);
  EXPECT_EQ(process_age_ms(stat, 100, 123'450'000'000), 0u);
  EXPECT_EQ(process_age_ms(stat, 100, 1'000'000'000), 0u) << "a start after now";
  // At 1000 ticks per second the start is 12.345 s. One nanosecond short of a full millisecond
  // still rounds down to 0.
  EXPECT_EQ(process_age_ms(stat, 1000, 12'345'999'999), 0u);
  EXPECT_EQ(process_age_ms(stat, 1000, 12'346'000'000), 1u);
  EXPECT_FALSE(process_age_ms("42 (x) S 1", 100, 1));
  EXPECT_FALSE(process_age_ms(stat, 0, 1));
  EXPECT_EQ(process_age_ms("1 (x) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 99999999999999999999 0\n", 100, 5),
            std::nullopt);
}

TEST(ProcessAge, this_process_has_run_a_while_and_keeps_running) {
  const std::uint64_t first = process_uptime_ms();
  timespec pause{0, 20'000'000};
  ::nanosleep(&pause, nullptr);
  const std::uint64_t second = process_uptime_ms();
  // The sleep asks for 20 ms, and half of that is enough to pass.
  EXPECT_GE(second, first + 10);
  EXPECT_LT(second, 24ull * 3600 * 1000);
  EXPECT_EQ(elapsed_ms(5'000'000, 2'000'000), 0u);
  EXPECT_EQ(elapsed_ms(0, 1'999'999), 1u);
}

}  // namespace
}  // namespace brisol
