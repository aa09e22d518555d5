#include "brisol/picture/vips_environment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "brisol/picture/vips_api.h"

namespace brisol {
namespace {

std::size_t variables() {
  std::size_t count = 0;
  for (char** entry = environ; *entry != nullptr; ++entry) ++count;
  return count;
}

// In a child of its own, so that the library starts there for the first
// time: once prepared, its start neither adds a variable nor moves the list
// that other threads read.
TEST(VipsEnvironment, the_picture_library_starts_without_adding_to_the_environment) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::unsetenv("VIPSHOME");
        vips_environment_prepare();
        const std::size_t before = variables();
        char** const list = environ;
        const std::string prefix = std::getenv("VIPSHOME") != nullptr ? std::getenv("VIPSHOME") : "";
        if (!vips_library()) std::_Exit(2);
        const char* after = std::getenv("VIPSHOME");
        const bool same = variables() == before && environ == list && after != nullptr && prefix == after;
        std::_Exit(same && !prefix.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(VipsEnvironment, a_prefix_the_user_gave_stands) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("VIPSHOME", "/opt/vips", 1);
        vips_environment_prepare();
        std::_Exit(std::strcmp(std::getenv("VIPSHOME"), "/opt/vips") == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace brisol
