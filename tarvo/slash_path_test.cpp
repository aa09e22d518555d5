/*
 * Checks that a backslash, a lone 0xFF byte and an empty path come back unchanged.
 */
#include "tarvo/slash_path.h"

#include <gtest/gtest.h>

TEST(SlashPath, keeps_backslashes_and_the_bytes_that_are_not_utf8) {
  EXPECT_EQ(tarvo::slash_path("/home/a\\b/c"), "/home/a\\b/c");
  EXPECT_EQ(tarvo::slash_path("/tmp/x\xFFy"), "/tmp/x\xFFy") << "the path must still lead to its file";
  EXPECT_EQ(tarvo::slash_path(""), "");
}
