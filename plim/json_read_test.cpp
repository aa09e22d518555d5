/*
 * Holds the reader and json_dump to nlohmann's own behaviour by running both on the same input,
 * and pins by fixed expectations the points where they differ on purpose: NUL bytes, deep nesting
 * and bytes that are not UTF-8. The last test joins the two halves, reading back what json_dump
 * wrote.
 */
#include "plim/json_read.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "plim/json_text.h"

namespace {

using nlohmann::json;

// Where nlohmann's reader accepts a text, ours gives the same value with the
// same number types; where it refuses one, so does ours.
TEST(ReadJson, reads_what_nlohmanns_reader_reads_with_the_same_types) {
  // The expected verdict comes from nlohmann at run time, not from a text's place in this list, so
  // a new text can go in anywhere.
  const char* texts[] = {
      "{}", "[]", "null", "true", "false", "0", "-0", "7", "-7", "18446744073709551615",
      "18446744073709551616", "-9223372036854775808", "-9223372036854775809", "1.5", "-2.5e-7", "1E+16",
      "1e400", "-1e400", "0.0", "12345678901234567890123", R"("a\"b\\c\/d\b\f\n\r\t")", R"("\u0000x")",
      R"("\u00E9\u20ac")", R"({"a":1,"b":[1,2,{"c":null}],"d":{"e":"f"}})", R"({"a":1,"a":2})",
      " \t\r\n{ \"a\" : [ 1 , 2 ] } \n", "\xEF\xBB\xBF{}", "\"caf\xC3\xA9\"",
      // Refused by both.
      "", " ", "{", "}", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "01", "1.", ".5", "-", "+1", "1e", "1e+",
      "tru", "nul", "True", "[1] 2", "{} x", "\"a", "\"\\x\"", "\"\x01\"", "\"\\u12\"", "'a'", "// c\n{}",
      "[1 2]", "NaN", "Infinity", "\"\xFF\"", "\xEF\xBB{}"};
  for (const char* text : texts) {
    const json theirs = json::parse(text, nullptr, false);
    const auto ours = plim::read_json(text);
    ASSERT_EQ(ours.has_value(), !theirs.is_discarded()) << text;
    if (!ours) continue;
    EXPECT_EQ(*ours, theirs) << text;
    // Equality alone is too weak, since nlohmann compares numbers by value across types: 1 equals
    // 1.0, but their dumps are "1" and "1.0".
    EXPECT_EQ(ours->dump(), theirs.dump()) << text << ": the same number types";
  }
}

TEST(ReadJson, refuses_a_nul_byte_where_nlohmanns_reader_stops_reading) {
  // The length is given because a plain literal would end at the NUL: 7 characters of object, the
  // NUL and a brace make 9.
  const std::string text("{\"a\":1}\0{", 9);
  EXPECT_FALSE(nlohmann::json::parse(text, nullptr, false).is_discarded());
  EXPECT_FALSE(plim::read_json(text));
  EXPECT_FALSE(plim::read_json(std::string("\"a\0\"", 4)));
}

// The repeated "x" must be told twice although one value remains, and "y" has depth 3: the outer
// object, the array and its own object.
TEST(ReadJson, tells_each_key_with_its_depth_as_nlohmanns_callback_does) {
  const std::string text = R"({"a":{"x":1,"x":2},"b":[{"y":0}],"c":3})";
  std::vector<std::pair<int, std::string>> ours;
  ASSERT_TRUE(
      plim::read_json(text, [&](int depth, const std::string& key) { ours.emplace_back(depth, key); }));
  std::vector<std::pair<int, std::string>> theirs;
  const json whole = json::parse(text, [&](int depth, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::key) theirs.emplace_back(depth, parsed.get<std::string>());
    // True keeps the parsed part, so the callback only listens.
    return true;
  });
  EXPECT_FALSE(whole.is_discarded());
  EXPECT_EQ(ours, theirs);
  EXPECT_EQ(ours, (std::vector<std::pair<int, std::string>>{
                      {1, "a"}, {2, "x"}, {2, "x"}, {1, "b"}, {3, "y"}, {1, "c"}}));
}

TEST(ReadJson, refuses_nesting_past_512_levels_without_running_out_of_stack) {
  // Builds balanced brackets, so a refusal at 513 can come only from the depth and not from a
  // missing close.
  const auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  EXPECT_TRUE(plim::read_json(nested(512)));
  EXPECT_FALSE(plim::read_json(nested(513)));
  EXPECT_FALSE(plim::read_json(std::string(100000, '[')));
  // This one fails at depth 1 already, because a second brace cannot start a key.
  EXPECT_FALSE(plim::read_json(std::string(100000, '{')));
}

TEST(JsonDump, writes_what_nlohmanns_dump_writes_for_text_that_is_utf8) {
  // Covers both ends of the 64-bit integers and the largest double. The lowest integer is written
  // as a subtraction because its digits without the minus do not fit a signed 64-bit literal.
  const json values[] = {
      json::parse(R"({"b":[1,-2,3.5,1e-05,1e+16,0.1,true,false,null],"a":{"c":"\u0001\"\\\/x\u007f"}})"),
      json::array(),
      json::object(),
      json("caf\xC3\xA9 \xF0\x9F\x98\x80"),
      json(18446744073709551615u),
      json(-9223372036854775807 - 1),
      json(1.7976931348623157e308)};
  for (const json& value : values) EXPECT_EQ(plim::json_dump(value), value.dump()) << value.dump();
  const nlohmann::ordered_json ordered = {{"z", 1}, {"a", {{"y", "2"}, {"b", 3}}}};
  EXPECT_EQ(plim::json_dump(ordered), ordered.dump()) << "member order kept";
}

TEST(JsonDump, writes_keys_and_strings_that_are_not_utf8_with_their_bytes_escaped) {
  // Needs ordered_json for the expected text: plain json sorts by key and would put "k\x80" before
  // "paths".
  const nlohmann::ordered_json value = {{"paths", {"/a/caf\xE9.png", "/a/dir_\xFF\xFE"}}, {"k\x80", 1}};
  const std::string text = plim::json_dump(value);
  EXPECT_EQ(text, R"({"paths":["/a/caf\udce9.png","/a/dir_\udcff\udcfe"],"k\udc80":1})");
  const auto back = plim::read_json(text);
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)["paths"], json({"/a/caf\xE9.png", "/a/dir_\xFF\xFE"}))
      << "and they read back as the same bytes";
  EXPECT_EQ((*back)["k\x80"], 1);
}

}  // namespace
