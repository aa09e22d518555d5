/*
 * Checks the streaming hashers against the digests that installed command line tools print,
 * against fixed hex digests, and against themselves across threads. digest_in_pieces is the shared
 * path: it makes a new hasher, feeds it the input cut by a repeating pattern of piece sizes, and
 * consumes it for the digest. Where the cuts fall must not change the answer, so the tests vary
 * the pattern and expect one result.
 */
#include "plim/digests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "plim/test_support.h"

namespace {

using plim::testing::command_output;
using plim::testing::have_program;
using plim::testing::shell_quoted;

enum class Algorithm { sha1, sha256, blake3 };

// One row ties an algorithm to the program that gives the expected digest and to the digest's
// length in bytes. The program's hex text has twice as many characters.
struct Oracle {
  Algorithm algorithm;
  const char* program;
  std::size_t digest_size;
};

// The order counts: a missing program skips the rest of the test, so with b3sum last its absence
// still leaves both SHA comparisons done.
const std::vector<Oracle> oracles = {
    {Algorithm::sha1, "sha1sum", 20},
    {Algorithm::sha256, "sha256sum", 32},
    {Algorithm::blake3, "b3sum", 32},
};

// Feeds the bytes in pieces of the given sizes, over and over, to the end.
plim::Data digest_in_pieces(Algorithm algorithm, std::span<const std::uint8_t> bytes,
                            const std::vector<std::size_t>& pieces) {
  // A generic lambda, because the hasher classes share no base. The pattern must be non-empty, for
  // the modulo, and hold a size above zero, or the loop would not end.
  auto feed = [&](auto& hasher) {
    std::size_t at = 0;
    for (std::size_t i = 0; at < bytes.size(); ++i) {
      // The last piece is cut to what remains: with the pattern {1 << 20} an input of 1023 bytes
      // goes in as one update of 1023. An empty input makes no update call at all.
      const std::size_t n = std::min(pieces[i % pieces.size()], bytes.size() - at);
      hasher.update(bytes.subspan(at, n));
      at += n;
    }
  };
  switch (algorithm) {
    case Algorithm::sha1: {
      auto h = plim::sha1_new();
      feed(h);
      return plim::sha1_finish(std::move(h));
    }
    case Algorithm::sha256: {
      auto h = plim::sha256_new();
      feed(h);
      return plim::sha256_finish(std::move(h));
    }
    case Algorithm::blake3: {
      auto h = plim::blake3_new();
      feed(h);
      return plim::blake3_finish(std::move(h));
    }
  }
  return {};
}

TEST(Digests, match_the_system_tools_at_every_size_and_piece_pattern) {
  plim::testing::ScratchFolder folder;
  ASSERT_FALSE(folder.path().empty());
  // Uneven pieces: single bytes, pieces that straddle the 64-byte blocks and
  // the 1024-byte BLAKE3 chunks, one that is larger than most inputs, and an
  // empty piece now and then.
  const std::vector<std::vector<std::size_t>> patterns = {
      {1 << 20}, {1}, {7, 0, 63, 64, 65}, {1000, 3, 1025, 0, 4096, 31}};
  for (const Oracle& oracle : oracles) {
    if (!have_program(oracle.program)) GTEST_SKIP() << oracle.program << " is not installed";
    // No input, a single byte, both sides of 1024, and one byte past 64 KiB.
    for (const std::size_t size : {0u, 1u, 1023u, 1024u, 1025u, 65537u}) {
      const auto bytes = plim::testing::pattern_bytes(size, size + 11);
      const auto path = folder.path() / ("input-" + std::to_string(size));
      plim::testing::write_file(path, bytes);
      const auto line = command_output(std::string(oracle.program) + " " + shell_quoted(path));
      ASSERT_TRUE(line.has_value()) << oracle.program;
      // The tools print the digest, a space and then the file name, so the text before the first
      // space is the digest.
      const std::string expected = line->substr(0, line->find(' '));
      for (const auto& pattern : patterns) {
        const plim::Data digest = digest_in_pieces(oracle.algorithm, bytes, pattern);
        EXPECT_EQ(digest.size(), oracle.digest_size);
        EXPECT_EQ(plim::data_base16(digest), expected)
            << oracle.program << ", " << size << " bytes in pieces of " << pattern.front() << "...";
      }
    }
  }
}

TEST(Digests, data_sha256_hashes_only_the_bytes_the_data_shows) {
  const std::string text = "abc";
  const plim::Data digest = plim::data_sha256(plim::data_from_text(text));
  EXPECT_EQ(plim::data_base16(digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Base 32 carries 5 bits a character: 256 bits fill 51 characters and leave one bit, hence 52.
  EXPECT_EQ(plim::data_base32(digest).size(), 52u);
  EXPECT_EQ(plim::data_base16(plim::data_sha256(plim::Data{})),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Digests, digest_texts_have_the_inventory_lengths) {
  // Neither hasher is fed, so finishing straight after `_new` must work too.
  auto sha1 = plim::sha1_new();
  auto blake3 = plim::blake3_new();
  EXPECT_EQ(plim::data_base16(plim::sha1_finish(std::move(sha1))).size(), 40u);
  const std::string text = plim::data_base32(plim::blake3_finish(std::move(blake3)));
  EXPECT_EQ(text.size(), 52u);
  // 256 bits leave one bit for the last character, so it is A or Q.
  EXPECT_TRUE(text.back() == 'A' || text.back() == 'Q') << text;
}

TEST(Digests, hashers_on_different_threads_do_not_disturb_each_other) {
  const auto bytes = plim::testing::pattern_bytes(300000, 5);
  const std::string alone = plim::data_base16(digest_in_pieces(Algorithm::sha256, bytes, {4096}));
  // Sized before any thread starts, so the vector never moves its strings and each thread writes
  // its own element without a lock.
  std::vector<std::string> answers(6);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // The index is captured by value because the loop goes on changing it while the threads run.
    // Thread 0 feeds pieces of 1 and 8191 bytes in turn, thread 5 pieces of 6 and 8191.
    threads.emplace_back([&, i] {
      answers[i] = plim::data_base16(digest_in_pieces(Algorithm::sha256, bytes, {i + 1, 8191}));
    });
  }
  // All joins come before the first answer is read, since a join is what makes a thread's write
  // visible here.
  for (auto& t : threads) t.join();
  for (const auto& a : answers) EXPECT_EQ(a, alone);
}

}  // namespace
