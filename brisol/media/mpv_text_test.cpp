#include "brisol/media/mpv_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brisol {
namespace {

TEST(QuotedText, escapes_quotes_backslashes_and_what_does_not_print) {
  struct Case {
    std::string text, quoted;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"a.mkv", R"("a.mkv")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {R"(C:\films)", R"("C:\\films")"},
      {std::string("a\0b", 3), R"("a\0b")"},
      {"tab\there\r\n", R"("tab\there\r\n")"},
      {"bell\x07", R"("bell\u{7}")"},
      {"del\x7f", R"("del\u{7f}")"},
      {"\xC2\x85", R"("\u{85}")"},  // a C1 control
      {"zero\xE2\x80\x8Bwidth", R"("zero\u{200b}width")"},
      {"caf\xC3\xA9 \xE6\x97\xA5", "\"caf\xC3\xA9 \xE6\x97\xA5\""},  // printable stays
      {"bad\xFF", "\"bad\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quoted_text(c.text), c.quoted) << c.quoted;
}

TEST(CString, refuses_a_text_with_a_null_byte_and_names_it_quoted) {
  EXPECT_EQ(c_string("plain").value(), "plain");
  EXPECT_EQ(c_string(std::string("/films/a\0.mkv", 13)).error(),
            R"(a string with a null byte in it: "/films/a\0.mkv")");
  auto many = c_strings({"set", std::string("pa\0use", 6), "yes"});
  EXPECT_EQ(many.error(), R"(a string with a null byte in it: "pa\0use")");
  auto fine = c_strings({"set", "pause", "yes"});
  ASSERT_TRUE(fine);
  const auto array = c_string_array(*fine);
  ASSERT_EQ(array.size(), 4u);
  EXPECT_STREQ(array[1], "pause");
  EXPECT_EQ(array[3], nullptr);
}

TEST(PlainDecimal, writes_the_fewest_digits_and_never_an_exponent) {
  struct Case {
    double number;
    std::string text;
  };
  const Case cases[] = {
      {10, "10"},
      {2.5, "2.5"},
      {0.5, "0.5"},
      {61, "61"},
      {1e-7, "0.0000001"},
      {-1, "-1"},
      {0, "0"},
      {-0.0, "-0"},
      {0.1, "0.1"},
      {1e21, "1000000000000000000000"},
      {123456.789, "123456.789"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(plain_decimal(c.number), c.text) << c.text;
  EXPECT_EQ(plain_decimal(std::numeric_limits<double>::max()).size(), 309u);
  EXPECT_EQ(plain_decimal(std::numeric_limits<double>::denorm_min()).size(), 326u);
}

}  // namespace
}  // namespace brisol
