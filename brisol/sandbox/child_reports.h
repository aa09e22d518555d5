#pragma once
// What the parent makes of the sandboxed child's standard error: progress
// lines go to the run's progress, and the last four other non-empty lines are
// kept for the failure text, oldest first.
//
// The child runs on hostile files and is not trusted: every line is cut at
// `child_line_limit` bytes (the rest of it, up to its line feed, is dropped),
// so that the parent's memory stays bounded whatever the child writes.
//
// One thread feeds a ChildReports; the progress callback runs on it.

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace brisol {

// Longer than any progress line a path can make, short enough to hold four.
constexpr std::size_t child_line_limit = 64 * 1024;
constexpr std::size_t child_lines_kept = 4;

// Takes one line (without its line feed); true when it was a progress line.
using ProgressTaker = std::function<bool(std::string_view line)>;

class ChildReports {
 public:
  explicit ChildReports(ProgressTaker take_progress) : take_progress_(std::move(take_progress)) {}

  // Bytes as they come, in pieces of any size.
  void feed(std::string_view bytes);
  // The end of the stream: a last piece without a line feed is a line too.
  void finish();

  const std::deque<std::string>& kept() const { return kept_; }

 private:
  void line_ended();

  ProgressTaker take_progress_;
  std::string line_;
  bool cut_ = false;  // the line passed the limit: drop up to its line feed
  std::deque<std::string> kept_;
};

// "; " and each kept line, oldest first; empty when none.
std::string join_child_text(const std::deque<std::string>& kept);

// Reads `fd` to its end (a read error counts as the end) in pieces of 8192
// bytes and answers join_child_text of the kept lines.
std::string read_child_reports(int fd, ProgressTaker take_progress);

// The text with Unicode white space cut from both ends; `text` is UTF-8.
std::string trim_unicode_space(std::string_view text);

}  // namespace brisol
