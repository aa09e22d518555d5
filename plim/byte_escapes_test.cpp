// The one reversible text form of a name: bytes to JSON string text and back.
#include "plim/byte_escapes.h"

#include <gtest/gtest.h>

#include <string>

#include "plim/json_read.h"
#include "plim/json_text.h"

namespace {

std::string written(const std::string& bytes) {
  std::string out;
  plim::append_json_string(out, bytes);
  return out;
}

// The bytes a JSON string text stands for, or "<refused>".
std::string read_back(const std::string& text) {
  const auto value = plim::read_json(text);
  if (!value) return "<refused>";
  if (!value->is_string()) return "<not a string>";
  return value->get<std::string>();
}

TEST(ByteEscapes, a_name_becomes_json_text_and_comes_back_as_the_same_bytes) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      // Valid names are written exactly as before.
      {"", R"("")"},
      {"/home/a/plain.jpg", R"("/home/a/plain.jpg")"},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"\xF0\x9F\x98\x80 \xE2\x82\xAC", "\"\xF0\x9F\x98\x80 \xE2\x82\xAC\""},
      {"\x7F\x01\n\t\"\\",
       "\"\x7F"
       R"(\u0001\n\t\"\\")"},
      // Each byte that is not part of valid UTF-8 is one escape.
      {"caf\xE9.png", R"("caf\udce9.png")"},
      {"dir_\xFF\xFE", R"("dir_\udcff\udcfe")"},
      {"\xE2\x82", R"("\udce2\udc82")"},  // cut short at the end
      {"\xE2\x82"
       "A",
       R"("\udce2\udc82A")"},                                 // cut short before ASCII
      {"\xF0\x9F\x98", R"("\udcf0\udc9f\udc98")"},            // a four-byte form cut short
      {"\xC0\xAF", R"("\udcc0\udcaf")"},                      // overlong
      {"\xE0\x80\xAF", R"("\udce0\udc80\udcaf")"},            // overlong, three bytes
      {"\xF4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"},  // past U+10FFFF
      {"\xED\xA0\x80", R"("\udced\udca0\udc80")"},            // U+D800 in the UTF-8 form
      // U+DC80 in the UTF-8 form is no UTF-8: three bytes, not the escape's
      // own code point, so it cannot be mistaken for the byte 0x80.
      {"\xED\xB2\x80", R"("\udced\udcb2\udc80")"},
      // Mixtures keep every valid sequence whole.
      {"a\xC3\xA9\xFF\xC3\xA9"
       "b\x80",
       "\"a\xC3\xA9\\udcff\xC3\xA9"
       "b\\udc80\""},
      {"\xC3\xC3\xA9", "\"\\udcc3\xC3\xA9\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written(c.bytes), c.text) << c.text;
    EXPECT_EQ(read_back(c.text), c.bytes) << c.text;
    // The command answers' writer writes strings the same way.
    EXPECT_EQ(plim::json_dump(nlohmann::json(c.bytes)), c.text) << c.text;
  }
}

TEST(ByteEscapes, every_byte_from_0x80_to_0xff_alone_is_its_own_escape) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string bytes = "x" + std::string(1, static_cast<char>(b)) + "y";
    const std::string text = written(bytes);
    char expected[16];
    std::snprintf(expected, sizeof expected, "\"x\\udc%02xy\"", b);
    EXPECT_EQ(text, expected) << b;
    EXPECT_EQ(read_back(text), bytes) << b;
    // The page may write the hexadecimal digits in capitals.
    std::snprintf(expected, sizeof expected, "\"x\\uDC%02Xy\"", b);
    EXPECT_EQ(read_back(expected), bytes) << b;
  }
}

TEST(ByteEscapes, escapes_that_stand_for_no_byte_are_refused_or_read_as_code_points) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  const Case cases[] = {
      // Lone surrogates that stand for no byte: the text is refused.
      {R"("\ud800")", "<refused>"},
      {R"("a\udbff")", "<refused>"},
      {R"("\ud800x")", "<refused>"},
      {R"("\ud800\u0041")", "<refused>"},
      {R"("\ud800\ud800")", "<refused>"},
      {R"("\udc00")", "<refused>"},
      {R"("\udc7f")", "<refused>"},
      {R"("\udd00")", "<refused>"},
      {R"("\udfff")", "<refused>"},
      // A pair is one code point, also when its second half could be a byte's.
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\ud800\udc80")", "\xF0\x90\x82\x80"},
      // An escaped code point is its UTF-8, not a byte.
      {R"("\u00e9")", "\xC3\xA9"},
      {R"("\u0080")", "\xC2\x80"},
      // Raw bytes in the text must be UTF-8: the escapes are the one way.
      {"\"caf\xE9\"", "<refused>"},
      {"\"\xED\xB2\x80\"", "<refused>"},
      {"\"\xC0\xAF\"", "<refused>"},
      {R"("\udcff)", "<refused>"},
      {R"("\udcf")", "<refused>"},
      {R"("\udcfg")", "<refused>"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_back(c.text), c.bytes) << c.text;
}

}  // namespace
