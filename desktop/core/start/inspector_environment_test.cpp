#include "desktop/core/start/inspector_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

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

}  // namespace
}  // namespace desktop
