#pragma once
// The process's log, kept in memory and written once at exit: the page's rows
// (it sends whole lines) and the core's own lines. Nothing is kept until a
// log is started with a path; the first non-empty path of the process wins.
//
// One LogBuffer per process (`process_log()`), behind its own lock. The panic
// hook writes into it from any thread, so nothing here may panic while the
// lock is held.

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace desktop {

// Opens every core line; as long as the label of a first window ("window-1"),
// with which the page's lines begin.
inline constexpr std::string_view core_log_tag = "core----";

class LogBuffer {
 public:
  void start(const std::string& path);
  // The page's lines, whole and in the log's forms (plim/log_text.h): each
  // line feed ends a line; any other line break or control, and any byte
  // that is not UTF-8, is escaped on the way in, so that nothing handed down
  // starts a line of its own.
  void append(std::string_view text);

  // One core line: the tag, the UTC time as "hh24:mm:ss.ttt", the message in
  // the log's one-line forms (plim/log_text.h: a line feed is "\n", a
  // backslash "\\").
  // `now_ms` is the wall clock in milliseconds since 1970; a reading before
  // 1970 or past the tick range counts as 0.
  void line(std::string_view message, std::int64_t now_ms);
  void line(std::string_view message);  // at the wall clock's time

  // A core line about how the process started, which comes before any log
  // is started: kept until the first start and put at the head of that log
  // (a running log takes it at once). Dropped with the rest when no log is
  // ever started. The process makes one or two of these, so they stay small.
  void start_line(std::string_view message, std::int64_t now_ms);
  void start_line(std::string_view message);

  // Writes the text (making the folder and its parents first), then clears
  // the path and the text whether or not the write worked. A failure is one
  // line on `errors`.
  void write_out(std::FILE* errors = stderr);

  std::string path() const;
  std::string text() const;

  // How many appends the page has made, kept or dropped: a close from
  // outside the page waits for its answer by this count.
  std::uint64_t appends() const;

 private:
  mutable std::mutex lock_;
  std::string path_;
  std::string text_;
  std::string start_lines_;  // until the first start
  std::uint64_t appends_ = 0;
};

LogBuffer& process_log();

// The wall clock in milliseconds since 1970 (negative before it).
std::int64_t wall_clock_ms();

}  // namespace desktop
