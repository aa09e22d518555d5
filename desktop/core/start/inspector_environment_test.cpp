#include "desktop/core/start/inspector_environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "desktop/core/state/log_buffer.h"

namespace desktop {
namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

TEST(InspectorEnvironment, only_test_mode_keeps_the_drivers_inspector_server_and_none_keeps_the_web_one) {
  struct Case {
    std::optional<std::string> automation;
    bool server_kept;
  };
  const Case cases[] = {
      {std::nullopt, false}, {"1", true}, {"0", false}, {"", false}, {"true", false}, {"1 ", false},
  };
  for (const Case& c : cases) {
    c.automation ? ::setenv("VAMU_AUTOMATION", c.automation->c_str(), 1) : ::unsetenv("VAMU_AUTOMATION");
    ::setenv("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:9222", 1);
    ::setenv("WEBKIT_INSPECTOR_HTTP_SERVER", "127.0.0.1:9223", 1);
    inspector_environment_prepare();
    const std::string told = c.automation.value_or("(unset)");
    EXPECT_EQ(variable("WEBKIT_INSPECTOR_SERVER"),
              c.server_kept ? std::optional<std::string>("127.0.0.1:9222") : std::nullopt)
        << told;
    EXPECT_EQ(variable("WEBKIT_INSPECTOR_HTTP_SERVER"), std::nullopt) << told;
    EXPECT_EQ(automation_switch_on(), c.server_kept) << told;
  }
  ::unsetenv("VAMU_AUTOMATION");
  ::unsetenv("WEBKIT_INSPECTOR_SERVER");
}

// Clears the process's log without writing it anywhere.
void forget(LogBuffer& log) {
  std::FILE* nowhere = std::fopen("/dev/null", "w");
  log.write_out(nowhere);
  std::fclose(nowhere);
}

// The test mode once listened wherever it was told, every interface among it.
TEST(InspectorEnvironment, test_mode_drops_a_server_off_loopback_and_says_what_became_of_it) {
  struct Case {
    const char* server;
    bool kept;
    const char* said;
  };
  const Case cases[] = {
      {"127.0.0.1:9224", true, "inspector server is on at 127.0.0.1:9224"},
      {"0.0.0.0:9224", false, "inspector server at 0.0.0.0:9224 was dropped"},
      {"localhost:9224", false, "inspector server at localhost:9224 was dropped"},
  };
  ::setenv("VAMU_AUTOMATION", "1", 1);
  for (const Case& c : cases) {
    ::setenv("WEBKIT_INSPECTOR_SERVER", c.server, 1);
    LogBuffer& log = process_log();
    inspector_environment_prepare();
    EXPECT_EQ(variable("WEBKIT_INSPECTOR_SERVER"),
              c.kept ? std::optional<std::string>(c.server) : std::nullopt)
        << c.server;
    // The start line waits for the log and heads it.
    log.start("/nowhere/inspector.log");
    EXPECT_NE(log.text().find(c.said), std::string::npos) << log.text();
    forget(log);
  }
  // No server named: nothing to say.
  ::unsetenv("WEBKIT_INSPECTOR_SERVER");
  inspector_environment_prepare();
  process_log().start("/nowhere/inspector.log");
  EXPECT_EQ(process_log().text(), "");
  forget(process_log());
  ::unsetenv("VAMU_AUTOMATION");
}

}  // namespace
}  // namespace desktop
