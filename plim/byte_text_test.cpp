/*
 * Checks both encoders against fixed vectors, length formulas and a JSON file of shared cases. The
 * inputs are built by from_hex and of_text, and both encoders are run on the same bytes where
 * their results belong together.
 */
#include "plim/byte_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> from_hex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  // The bound i + 1 < size leaves out an odd last digit: "abc" gives the one byte 0xab.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::vector<std::uint8_t> of_text(std::string_view text) { return {text.begin(), text.end()}; }

TEST(ByteText, base32_gives_the_rfc_4648_vectors_without_padding) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"f", "MY"},
      {"fo", "MZXQ"},
      {"foo", "MZXW6"},
      {"foob", "MZXW6YQ"},
      {"fooba", "MZXW6YTB"},
      {"foobar", "MZXW6YTBOI"},
      {"abc", "MFRGG"},
  };
  for (const auto& [text, base32] : cases) EXPECT_EQ(plim::base32_encode(of_text(text)), base32) << text;
}

TEST(ByteText, base16_is_lower_case_high_nibble_first) {
  EXPECT_EQ(plim::base16_encode(of_text("")), "");
  EXPECT_EQ(plim::base16_encode(of_text("abc")), "616263");
  // 0x0a and 0xa0 mirror each other, so swapped nibbles would show.
  EXPECT_EQ(plim::base16_encode(std::vector<std::uint8_t>{0xff, 0x0a, 0xa0}), "ff0aa0");
}

TEST(ByteText, a_lone_byte_of_255_keeps_its_spare_bits_zero) {
  EXPECT_EQ(plim::base32_encode(std::vector<std::uint8_t>{255}), "74");
}

TEST(ByteText, texts_have_the_lengths_of_their_byte_counts) {
  // Lengths 0 to 41 pass through each remainder modulo 5, so base32 ends on each size of last
  // group; 6 bytes give (48 + 4) / 5 = 10 characters.
  for (std::size_t n = 0; n <= 41; ++n) {
    const std::vector<std::uint8_t> bytes(n, 0xA5);
    EXPECT_EQ(plim::base16_encode(bytes).size(), 2 * n);
    EXPECT_EQ(plim::base32_encode(bytes).size(), (8 * n + 4) / 5) << n;
  }
}

// The page's twins read the same file; its random cases come from Python's
// encoders (make_encoding_cases.py).
TEST(ByteText, both_texts_match_the_shared_cases) {
  std::ifstream in(VAMU_SOURCE_DIR "/plim/twins/encoding_cases.json");
  const auto cases = nlohmann::json::parse(in)["cases"];
  // Without this floor a file with an empty case list would pass, as the loop would check nothing.
  ASSERT_GE(cases.size(), 300u);
  for (const auto& row : cases) {
    const auto bytes = from_hex(row["bytes"].get<std::string>());
    EXPECT_EQ(plim::base16_encode(bytes), row["base16"].get<std::string>()) << row["bytes"];
    EXPECT_EQ(plim::base32_encode(bytes), row["base32"].get<std::string>()) << row["bytes"];
  }
}

}  // namespace
