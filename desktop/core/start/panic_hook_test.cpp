#include <gtest/gtest.h>

#include "desktop/core/start/run.h"
#include "desktop/core/state/log_buffer.h"
#include "plim/panic.h"

namespace desktop {
namespace {

TEST(PanicHook, logs_the_location_and_message_and_chains_to_the_previous_hook) {
  std::string chained;
  auto original = plim::set_panic_hook([&](std::string_view location, std::string_view message) {
    chained = std::string(location) + " / " + std::string(message);
  });
  install_panic_hook();
  process_log().start("/nonexistent-folder-for-the-test/log.txt");
  try {
    plim::panic("a Bin isn't full");
  } catch (const plim::Panic&) {
  }
  plim::run_panic_hook("somewhere.cpp:7", "");  // a failure without a text
  const std::string text = process_log().text();
  EXPECT_NE(text.find(" panic at "), std::string::npos) << text;
  EXPECT_NE(text.find("panic_hook_test.cpp:"), std::string::npos) << text;
  EXPECT_NE(text.find(": a Bin isn't full\n"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with(" panic at somewhere.cpp:7: \n")) << text;
  EXPECT_EQ(chained, "somewhere.cpp:7 / ");
  plim::set_panic_hook(original);
  std::FILE* sink = std::fopen("/dev/null", "w");
  process_log().write_out(sink);
  std::fclose(sink);
}

}  // namespace
}  // namespace desktop
