/*
 * Tests UTF-8 checking, replacement and encoding with two tables. The first runs each byte string
 * through both the check and the lossy copy, and the second appends single code points.
 */
#include "plim/utf8.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  std::string bytes;
  bool valid;
  std::string lossy;
};

TEST(Utf8, checks_and_replaces_like_the_web_views_decoder) {
  const std::string r = "\xEF\xBF\xBD";
  // The split literal after \xFF keeps the b from being read as another hex digit. In the last row
  // E2 is replaced alone, the parenthesis survives and A1 is replaced as a stray continuation
  // byte.
  const Case cases[] = {
      {"", true, ""},
      {"plain", true, "plain"},
      {"caf\xC3\xA9", true, "caf\xC3\xA9"},
      {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"a\xFF" "b", false, "a" + r + "b"},
      {"\xC3", false, r},                          // cut short at the end
      {"\xE2\x82", false, r},                      // one replacement for a cut prefix
      {"\xED\xA0\x80", false, r + r + r},          // a surrogate is three bad bytes
      {"\xC0\xAF", false, r + r},                  // overlong
      {"\xF4\x90\x80\x80", false, r + r + r + r},  // past U+10FFFF
      {"\xE2\x28\xA1", false, r + "(" + r},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plim::is_valid_utf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(plim::lossy_utf8(c.bytes), c.lossy) << c.bytes;
  }
}

TEST(Utf8, a_code_point_is_appended_in_as_few_bytes_as_it_takes) {
  struct Point {
    std::uint32_t code;
    std::string bytes;
  };
  // Pairs on each side of a length change: 7F and 80, 7FF and 800, FFFF and 10000.
  const Point points[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xDC80, "\xED\xB2\x80"},  // a surrogate's three bytes, as an escape asks
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Point& c : points) {
    // Starting from a non-empty string shows that earlier text is kept.
    std::string out = "x";
    plim::append_utf8(out, c.code);
    EXPECT_EQ(out, "x" + c.bytes) << c.code;
  }
}

}  // namespace
