/*
 * Checks the log escapes from four sides: shared cases with known answers, a sweep over byte
 * values, agreement with the JSON string writer, and the line-keeping variant. The sweep asserts
 * properties of the output instead of exact texts, so it covers combinations that nobody listed.
 */
#include "plim/log_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "plim/json_text.h"
#include "plim/utf8.h"

namespace {

std::string from_hex(const std::string& hex) {
  std::string bytes;
  // Reads two digits per byte; a single digit left at the end is ignored.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

std::string text_of(const nlohmann::json& row) {
  // Input that is not valid UTF-8 has to come as hexadecimal, since a JSON string cannot carry
  // such bytes.
  return row.contains("bytes") ? from_hex(row["bytes"].get<std::string>()) : row["text"].get<std::string>();
}

// The page's twin reads the same file.
TEST(LogText, each_text_becomes_the_line_the_shared_cases_give) {
  std::ifstream in(VAMU_SOURCE_DIR "/plim/twins/log_text_cases.json");
  const auto cases = nlohmann::json::parse(in)["cases"];
  // Without a lower bound the loop below would pass on an empty list.
  ASSERT_GE(cases.size(), 20u);
  for (const auto& row : cases) {
    EXPECT_EQ(plim::log_text(text_of(row)), row["line"].get<std::string>()) << row["what"];
  }
}

// Every byte value alone and after a lead byte: nothing that ends or breaks a
// line gets through, and what gets through is UTF-8.
TEST(LogText, no_text_makes_a_line_break_or_a_byte_that_is_not_utf8) {
  for (int first = 0; first < 256; ++first) {
    // -1 stands for no second byte. 0x0A cuts a sequence short, 0x85 after 0xC2 forms U+0085, and
    // the others are continuation bytes too.
    for (const int second : {-1, 0x0A, 0x80, 0x85, 0xA8, 0xBF}) {
      std::string text(1, static_cast<char>(first));
      if (second >= 0) text += static_cast<char>(second);
      // The prefix E2 80 turns a first byte of 0xA8 or 0xA9 into a line or paragraph separator,
      // and leaves a broken sequence before most other bytes.
      for (const std::string& with : {text, "\xE2\x80" + text}) {
        const std::string line = plim::log_text(with);
        EXPECT_EQ(line.find_first_of("\n\r\x0b\x0c\x1b\x7f"), std::string::npos) << first << " " << second;
        EXPECT_EQ(line.find("\xC2\x85"), std::string::npos) << first << " " << second;
        EXPECT_EQ(line.find("\xE2\x80\xA8"), std::string::npos) << first << " " << second;
        EXPECT_EQ(line.find("\xE2\x80\xA9"), std::string::npos) << first << " " << second;
        EXPECT_TRUE(plim::is_valid_utf8(line)) << first << " " << second;
      }
    }
  }
}

// The inventory writes a name's escapes as JSON; the log's are the same but
// for the quotation mark, and for the controls JSON lets stand.
TEST(LogText, a_name_is_escaped_as_the_inventory_escapes_it) {
  // These names avoid the characters on which the two writers differ. The last literal is split
  // because "\x80b" would be read as one longer hexadecimal escape.
  const std::string names[] = {"/p/two\nlines\r\t.jpg", "B\xFFj\\k", "\x1b[31m",
                               "a\xE2\x80"
                               "b"};
  for (const std::string& name : names) {
    std::string json;
    plim::append_json_string(json, name);
    EXPECT_EQ("\"" + plim::log_text(name) + "\"", json) << json;
  }
}

TEST(LogText, the_pages_lines_keep_their_line_feeds_and_escapes_and_lose_every_other_break) {
  struct Case {
    const char* what;
    std::string lines;
    std::string kept;
  };
  const Case cases[] = {
      {"lines the page escaped", "window-1 00:00:01.000 /p/two\\nlines.jpg\nwindow-1 00:00:02.000 C:\\\\a\n",
       "window-1 00:00:01.000 /p/two\\nlines.jpg\nwindow-1 00:00:02.000 C:\\\\a\n"},
      {"a carriage return", "window-1 00:00:01.000 a\rcore---- b\n",
       "window-1 00:00:01.000 a\\rcore---- b\n"},
      {"a separator and a C1 line break",
       "a\xE2\x80\xA8"
       "b\xC2\x85"
       "c\n",
       "a\\u2028b\\u0085c\n"},
      {"a byte that is not UTF-8", "a\xFF\n", "a\\udcff\n"},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) {
    std::string out;
    plim::append_log_lines(out, c.lines);
    EXPECT_EQ(out, c.kept) << c.what;
    // The first output is fed back in, which would expose a backslash being doubled.
    std::string again;
    plim::append_log_lines(again, out);
    EXPECT_EQ(again, out) << c.what << ": twice is once";
  }
}

}  // namespace
