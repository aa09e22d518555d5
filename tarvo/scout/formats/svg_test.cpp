/*
 * Byte strings go through the whole scouting call, so the check for text that precedes svg
 * recognition is exercised along with the recognition itself. A table pairs each document with the
 * expected answer, and two further tests cover bytes that must not be claimed as SVG.
 */
#include <gtest/gtest.h>

#include "tarvo/scout/formats/still_test_bytes.h"
#include "tarvo/scout/scout_test_bytes.h"

namespace tarvo::scout {
namespace {

using namespace testing;

ByteVector text(std::string_view t) { return ByteVector(t.begin(), t.end()); }

std::string repeat(std::string_view piece, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += piece;
  return s;
}

TEST(Svg, prologues_before_the_svg_element) {
  struct Case {
    const char* what;
    std::string document;
    bool svg;
  };
  // One comment costs one round of is_svg, which has 256 of them: after 255 comments the last
  // round still finds the element, while 256 comments use up the rounds and the answer is no.
  const Case cases[] = {
      {"a bare element", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", true},
      {"a byte-order mark, a declaration, a comment and a document type",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG "
       "1.1//EN\" "
       "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n<svg width=\"10\" height=\"10\"></svg>\n",
       true},
      {"white space of every kind first", " \t\r\n\f<svg/>", true},
      {"a comment holding a <", "<!-- a < b -->  <svg/>", true},
      {"an html document", "<!DOCTYPE html>\n<html><body><svg/></body></html>", false},
      {"capitals", "<SVG/>", false},
      {"text first", "x<svg/>", false},
      {"a vertical tab first", "\v<svg/>", false},
      {"no element", "just words", false},
      {"an unclosed comment", "<!-- <svg/>", false},
      {"an unclosed comment and nothing after", "<!-- svg", false},
      {"255 comments", repeat("<!-- c -->", 255) + "<svg/>", true},
      {"256 comments", repeat("<!-- c -->", 256) + "<svg/>", false},
      {"300 comments", repeat("<!-- c -->", 300) + "<svg/>", false},
  };
  for (const Case& c : cases) {
    const Tip tip = scout_bytes(text(c.document)).tip;
    ASSERT_TRUE(tip.text) << c.what;
    EXPECT_EQ(tip.format, c.svg ? "svg" : "") << c.what;
    EXPECT_EQ(tip.kind, c.svg ? "image" : "") << c.what;
    EXPECT_EQ(tip.reading.parsed, c.svg) << c.what;
    EXPECT_EQ(tip.reading.details, "") << c.what;
    // The reader takes no size from the markup, so the raster stays empty even where the document
    // declares a width and height of 10.
    EXPECT_EQ(tip.raster, Size{}) << c.what;
  }
}

TEST(Svg, a_utf16_text_is_never_svg) {
  const ByteVector utf16{0xFF, 0xFE, '<', 0, 's', 0, 'v', 0, 'g', 0, '/', 0, '>', 0};
  const Tip tip = scout_bytes(utf16).tip;
  EXPECT_TRUE(tip.text);
  EXPECT_EQ(tip.format, "");
}

TEST(Svg, a_binary_tip_is_never_svg) {
  ByteVector b = text("<svg/>");
  // The opening bytes alone would satisfy is_svg; the added zero byte makes the tip binary, and
  // that decides.
  b.push_back(0);
  EXPECT_EQ(scout_bytes(b).tip.format, "");
}

}  // namespace
}  // namespace tarvo::scout
