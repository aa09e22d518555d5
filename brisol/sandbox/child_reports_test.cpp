// Reading the sandboxed child's standard error: progress lines, the last four
// other lines, and the cap on a line that never ends.
#include "brisol/sandbox/child_reports.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brisol {
namespace {

struct Read {
  std::vector<std::string> progress;
  std::string text;
};

// Feeds `bytes` in pieces of `piece` bytes; lines starting with "P" are
// progress.
Read read_in_pieces(const std::string& bytes, std::size_t piece) {
  Read read;
  ChildReports reports([&](std::string_view line) {
    if (line.empty() || line[0] != 'P') return false;
    read.progress.emplace_back(line);
    return true;
  });
  for (std::size_t at = 0; at < bytes.size(); at += piece) reports.feed(std::string_view(bytes).substr(at, piece));
  reports.finish();
  read.text = join_child_text(reports.kept());
  return read;
}

TEST(ChildReports, keeps_the_last_four_other_lines_oldest_first_in_any_piece_size) {
  const std::string bytes = "one\nP1\ntwo\nthree\nP2\nfour\nfive\nsix\n";
  for (std::size_t piece : {1u, 3u, 8192u}) {
    const Read read = read_in_pieces(bytes, piece);
    EXPECT_EQ(read.text, "; three; four; five; six") << piece;
    EXPECT_EQ(read.progress, (std::vector<std::string>{"P1", "P2"})) << piece;
  }
}

TEST(ChildReports, blank_lines_are_dropped_and_a_last_line_needs_no_line_feed) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"  \n\t\r\n\xC2\xA0\xE3\x80\x80\n", ""},             // ASCII, no-break and ideographic spaces only
      {"\xE2\x80\x83sandbox: landlock: gone \r\n", "; sandbox: landlock: gone"},
      {"first\nlast without a line feed", "; first; last without a line feed"},
      {"bad \xFF bytes\n", "; bad \xEF\xBF\xBD bytes"},    // decoded lossily
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(read_in_pieces(c.bytes, 5).text, c.text) << c.bytes;
}

TEST(ChildReports, an_endless_line_is_cut_at_the_limit_and_the_next_line_still_counts) {
  const std::string flood(3 * child_line_limit + 17, 'x');
  const Read read = read_in_pieces(flood + "\nP9\nafter\n", 8192);
  EXPECT_EQ(read.text, "; " + std::string(child_line_limit, 'x') + "; after");
  EXPECT_EQ(read.progress, (std::vector<std::string>{"P9"}));
}

TEST(ChildReports, a_progress_line_at_the_limit_is_read_whole) {
  std::string line = "P" + std::string(child_line_limit - 1, 'y');
  const Read read = read_in_pieces(line + "\n", 8192);
  ASSERT_EQ(read.progress.size(), 1u);
  EXPECT_EQ(read.progress[0].size(), child_line_limit);
  EXPECT_EQ(read.text, "");
}

TEST(ChildReports, trims_unicode_space_only) {
  EXPECT_EQ(trim_unicode_space("\xE2\x80\xA8 a b \xE2\x80\xAF"), "a b");
  EXPECT_EQ(trim_unicode_space("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");  // zero width space is not white space
  EXPECT_EQ(trim_unicode_space(" \xC3\xA9 "), "\xC3\xA9");
}

}  // namespace
}  // namespace brisol
