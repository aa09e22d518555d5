/*
 * Tests Data and Bin through their hex text, sizes and storage addresses. The Data tests cover
 * empty values, ownership of the buffer and release across threads; the text tests compare the
 * bytes left after repair and composition; the Bin tests fill, overfill and read back. Refusals
 * are caught by panic_message, so that a panic becomes a string to compare.
 */
#include "plim/data.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "plim/nfc.h"
#include "plim/panic.h"
#include "plim/test_support.h"
#include "plim/utf8.h"

namespace {

using plim::Bytes;

std::string hex_of(const plim::Data& data) { return plim::data_base16(data); }

// Only a Panic is caught; another exception passes through and fails the test. A call that returns
// normally gives "(no panic)", which the capacity test compares against.
std::string panic_message(const std::function<void()>& call) {
  try {
    call();
  } catch (const plim::Panic& p) {
    return p.message;
  }
  return "(no panic)";
}

TEST(Data, an_empty_run_gives_an_empty_data_and_empty_texts) {
  // The default-made Data has no buffer at all, while data_from_vec({}) holds an empty vector;
  // both must look the same from outside.
  for (const plim::Data& data :
       {plim::Data{}, plim::data_from_bytes({}), plim::data_from_vec({}), plim::data_from_text("")}) {
    EXPECT_EQ(data.size(), 0u);
    EXPECT_TRUE(data.bytes().empty());
    EXPECT_EQ(plim::data_base16(data), "");
    EXPECT_EQ(plim::data_base32(data), "");
  }
}

TEST(Data, from_vec_takes_the_buffer_over_and_copies_share_it) {
  Bytes bytes = {1, 2, 3};
  // The address is taken before the move, to show afterwards that the same storage is in use.
  const std::uint8_t* storage = bytes.data();
  const plim::Data data = plim::data_from_vec(std::move(bytes));
  const plim::Data copy = data;  // NOLINT: the copy is the point
  EXPECT_EQ(data.bytes().data(), storage);
  EXPECT_EQ(copy.bytes().data(), storage);
  EXPECT_EQ(hex_of(copy), "010203");
}

TEST(Data, from_bytes_copies_so_later_changes_to_the_source_do_not_show) {
  Bytes source = {7, 8};
  const plim::Data data = plim::data_from_bytes(source);
  source[0] = 9;
  EXPECT_EQ(hex_of(data), "0708");
}

TEST(Data, the_last_holder_may_let_go_on_another_thread) {
  std::vector<std::thread> threads;
  {
    const plim::Data data = plim::data_from_vec(plim::testing::pattern_bytes(1 << 16, 1));
    const std::string expected = plim::data_base32(data);
    for (int i = 0; i < 8; ++i) {
      // Each thread captures its own copy, and so its own hold on the buffer. The block ends
      // before the joins, so the local Data may go while threads still read; a capture by
      // reference would dangle.
      threads.emplace_back([copy = data, expected] { EXPECT_EQ(plim::data_base32(copy), expected); });
    }
  }
  for (auto& t : threads) t.join();
}

TEST(DataFromText, composes_to_normalization_form_c_before_utf8) {
  struct Case {
    const char* what;
    std::string text;
    std::string hex;
  };
  const std::vector<Case> cases = {
      {"e and a combining acute", "e\xCC\x81", "c3a9"},
      {"already composed", "\xC3\xA9", "c3a9"},
      {"A and a combining ring", "A\xCC\x8A", "c385"},
      {"the angstrom sign is a singleton", "\xE2\x84\xAB", "c385"},
      {"hangul jamo compose to a syllable", "\xE1\x84\x80\xE1\x85\xA1", "eab080"},
      {"marks are put in canonical order", "q\xCC\x87\xCC\xA3", "71cca3cc87"},
      {"ascii is unchanged", "Vamu.Tips.SHA256.4KiB.16385.",
       "56616d752e546970732e5348413235362e344b69422e31363338352e"},
      {"no byte-order mark is added", "\xEF\xBB\xBFx", "efbbbf78"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex_of(plim::data_from_text(c.text)), c.hex) << c.what;
}

TEST(DataFromText, texts_that_differ_only_in_normalisation_give_equal_bytes) {
  const std::string decomposed = "Cafe\xCC\x81 Sa\xCC\x83o Paulo \xE1\x84\x80\xE1\x85\xA1";
  const std::string composed = "Caf\xC3\xA9 S\xC3\xA3o Paulo \xEA\xB0\x80";
  EXPECT_EQ(hex_of(plim::data_from_text(decomposed)), hex_of(plim::data_from_text(composed)));
}

TEST(DataFromText, ill_formed_utf8_becomes_replacement_characters) {
  // 0xFF, a lone continuation byte and a truncated three-byte sequence.
  EXPECT_EQ(hex_of(plim::data_from_text("a\xFF"
                                        "b\x80"
                                        "c\xE2\x82")),
            "61efbfbd62efbfbd63efbfbd");
}

TEST(DataFromText, any_bytes_give_well_formed_text_that_is_already_composed) {
  for (std::uint64_t seed = 0; seed < 400; ++seed) {
    auto bytes = plim::testing::pattern_bytes(seed % 64, seed);
    // Mix in combining marks and lead bytes so that composition has work to do.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 5) {
      bytes[i] = 0xCC;
      // After 0xCC, a byte from 0x80 to 0xBF makes a code point from U+0300 to U+033F, all
      // combining marks.
      bytes[i + 1] = static_cast<std::uint8_t>(0x80 | (bytes[i + 1] & 0x3F));
    }
    const std::string text(bytes.begin(), bytes.end());
    const plim::Data data = plim::data_from_text(text);
    const std::string out(data.bytes().begin(), data.bytes().end());
    EXPECT_TRUE(plim::is_valid_utf8(out)) << plim::data_base16(plim::data_from_bytes(bytes));
    // Composing a second time must change nothing.
    EXPECT_EQ(plim::nfc_text(out), out);
  }
}

TEST(Bin, a_bin_of_capacity_zero_is_full_at_once) {
  plim::Bin bin = plim::bin_new(0);
  EXPECT_TRUE(bin.full());
  plim::bin_add(bin, plim::Data{});
  EXPECT_EQ(plim::bin_data(bin).size(), 0u);
}

TEST(Bin, refuses_what_would_pass_its_capacity_and_takes_what_fits) {
  plim::Bin bin = plim::bin_new(10);
  plim::bin_add(bin, plim::data_from_vec({0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(panic_message([&] {
              // 10 - 6 leaves room for 4, one less than the 5 offered.
              plim::bin_add(bin, plim::data_from_vec({6, 7, 8, 9, 10}));
            }),
            "a Bin of 10 bytes holding 6 can't take 5 more");
  EXPECT_EQ(bin.size(), 6u) << "a refused add changes nothing";
  plim::bin_add(bin, plim::data_from_vec({6, 7, 8, 9}));
  plim::bin_add(bin, plim::Data{});  // an empty Data fits a full Bin
  EXPECT_EQ(hex_of(plim::bin_data(bin)), "00010203040506070809");
}

TEST(Bin, refuses_to_hand_back_bytes_before_it_is_full) {
  plim::Bin bin = plim::bin_new(10);
  plim::bin_add(bin, plim::data_from_vec({1, 2, 3}));
  const std::string message = panic_message([&] { (void)plim::bin_data(bin); });
  // Only the opening words and both numbers are checked, so the wording between them is free to
  // change.
  EXPECT_TRUE(message.starts_with("a Bin isn't full")) << message;
  EXPECT_NE(message.find('3'), std::string::npos) << message;
  EXPECT_NE(message.find("10"), std::string::npos) << message;
}

TEST(Bin, refuses_a_capacity_of_two_to_the_63) {
  // 2^63 is the smallest capacity refused; the check comes before the reserve, so no such block is
  // requested.
  EXPECT_NE(panic_message([] { (void)plim::bin_new(std::uint64_t{1} << 63); }), "(no panic)");
  EXPECT_NE(panic_message([] { (void)plim::bin_new(UINT64_MAX); }), "(no panic)");
}

TEST(Bin, two_data_values_from_one_bin_are_independent_copies) {
  plim::Bin bin = plim::bin_new(4);
  plim::bin_add(bin, plim::data_from_vec({1, 2}));
  plim::bin_add(bin, plim::data_from_vec({3, 4}));
  const plim::Data first = plim::bin_data(bin);
  const plim::Data second = plim::bin_data(bin);
  // Both values are alive here, so different addresses prove separate buffers.
  EXPECT_NE(first.bytes().data(), second.bytes().data());
  EXPECT_EQ(hex_of(first), "01020304");
  EXPECT_EQ(hex_of(second), "01020304");
  EXPECT_EQ(bin.size(), 4u) << "bin_data leaves the Bin as it was";
}

}  // namespace
