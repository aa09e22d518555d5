/*
 * Pins the exact text that the JSON writer gives for doubles, strings, whole documents and single
 * writer calls. Expected texts are compared byte for byte, so a change of digits, exponent form,
 * escape or indentation fails here. The table of doubles fixes the chosen forms, while a random
 * sweep checks that the text loses no precision.
 */
#include "plim/json_text.h"

#include <cmath>
#include <limits>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

namespace {

TEST(JsonText, doubles_take_the_fixed_forms) {
  struct Case {
    double value;
    const char* text;
  };
  // Both changes of form are bracketed: 1e-5 is still written out while 9.99e-6 takes an exponent,
  // and 9999999999999998 is still written out while 1e16 takes one. NaN and the infinities become
  // null because JSON has no number for them.
  const Case cases[] = {
      {10, "10.0"},
      {1709647629000, "1709647629000.0"},
      {-1000, "-1000.0"},
      {12.5, "12.5"},
      {0.001234, "0.001234"},
      {1e-5, "0.00001"},
      {9.99e-6, "9.99e-6"},
      {1.5e-7, "1.5e-7"},
      {1e16, "1e+16"},
      {9999999999999998, "9999999999999998.0"},
      {1.2345e17, "1.2345e+17"},
      {-2.5e20, "-2.5e+20"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {253402300799999, "253402300799999.0"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {0.0, "0.0"},
      {-0.0, "0.0"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(plim::json_number(c.value), c.text) << c.text;
}

TEST(JsonText, every_double_reads_back_as_itself) {
  // The fixed seed draws the same patterns on each run, so a failure can be repeated.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = random();
    double value;
    // Random bits, unlike random values from a range, spread over the whole span of exponents.
    std::memcpy(&value, &bits, sizeof value);
    // Non-finite patterns print as null, which cannot be read back as a number.
    if (!std::isfinite(value) || value == 0) continue;
    const std::string text = plim::json_number(value);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    EXPECT_EQ(nlohmann::json::parse(text).get<double>(), value) << text;
  }
}

TEST(JsonText, strings_escape_only_quotes_backslashes_and_controls) {
  std::string out;
  // The explicit length of 17 keeps the final NUL, at which a plain C string would end.
  plim::append_json_string(out, std::string("a\"b\\c\b\t\n\f\r\x01\x1f\x7f/\xc3\xa9\0", 17));
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\b\\t\\n\\f\\r\\u0001\\u001f\x7f/\xc3\xa9\\u0000\"");
}

TEST(JsonText, values_keep_their_key_order_and_are_laid_out_compact_or_indented) {
  // nlohmann::json sorts its keys, so "a" comes out first here, while the ordered_json below keeps
  // "b" first.
  const auto value = nlohmann::json::parse(R"({"b":[1,-2,{}],"a":{"z":true,"y":null},"c":[],"d":1.0})");
  EXPECT_EQ(plim::json_text(value), R"({"a":{"y":null,"z":true},"b":[1,-2,{}],"c":[],"d":1.0})");
  EXPECT_EQ(plim::json_text(value, plim::JsonLayout::Indented),
            "{\n"
            "  \"a\": {\n"
            "    \"y\": null,\n"
            "    \"z\": true\n"
            "  },\n"
            "  \"b\": [\n"
            "    1,\n"
            "    -2,\n"
            "    {}\n"
            "  ],\n"
            "  \"c\": [],\n"
            "  \"d\": 1.0\n"
            "}");
  const auto ordered = nlohmann::ordered_json::parse(R"({"b":1,"a":2})");
  EXPECT_EQ(plim::json_text(ordered), R"({"b":1,"a":2})");
  EXPECT_EQ(plim::json_text(nlohmann::json::object(), plim::JsonLayout::Indented), "{}");
}

TEST(JsonText, the_writer_puts_commas_between_members_at_every_level) {
  std::string out;
  plim::JsonWriter w(out);
  w.begin_object();
  w.key("n");
  // The largest 64-bit unsigned value, which neither a signed integer nor a double could hold
  // exactly.
  w.unsigned_number(18446744073709551615u);
  w.key("s");
  w.signed_number(-2147483648);
  w.key("o");
  w.begin_object();
  w.end_object();
  w.key("l");
  w.begin_array();
  w.number(1.5);
  w.text("x");
  w.boolean(false);
  w.end_array();
  w.end_object();
  EXPECT_EQ(out, R"({"n":18446744073709551615,"s":-2147483648,"o":{},"l":[1.5,"x",false]})");
}

}  // namespace
