#include "desktop/core/state/log_buffer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "desktop/core/state/held_files.h"

namespace fs = std::filesystem;

namespace desktop {
namespace {

struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vamu-log-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path); }
};

std::string content(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a function wrote to a stream, as text.
struct Captured {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* stream = ::open_memstream(&buffer, &size);
  std::string text() {
    std::fflush(stream);
    return std::string(buffer, size);
  }
  ~Captured() {
    std::fclose(stream);
    std::free(buffer);
  }
};

TEST(LogBuffer, the_core_tag_is_as_long_as_a_first_window_label) {
  EXPECT_EQ(core_log_tag.size(), std::string("window-1").size());
}

TEST(LogBuffer, the_first_path_wins_and_holds_every_later_append) {
  TempFolder t;
  LogBuffer log;
  log.append("dropped before a start\n");
  log.start("");
  log.append("dropped: an empty path starts nothing\n");
  log.start((t.path / "a.log").string());
  log.append("one\n");
  log.start((t.path / "b.log").string());
  log.append("two");
  log.write_out();
  EXPECT_EQ(content(t.path / "a.log"), "one\ntwo");
  EXPECT_FALSE(fs::exists(t.path / "b.log"));
  EXPECT_EQ(log.path(), "");
}

// A close from outside the page waits for the page's answer by this count:
// an empty answer counts, a core line made meanwhile does not.
TEST(LogBuffer, the_page_appends_are_counted_kept_or_dropped_and_core_lines_are_not) {
  TempFolder t;
  LogBuffer log;
  log.append("dropped before a start\n");
  EXPECT_EQ(log.appends(), 1u);
  log.start((t.path / "a.log").string());
  log.line("a core line", 0);
  log.start_line("a start line", 0);
  EXPECT_EQ(log.appends(), 1u);
  log.append("");
  log.append("kept\n");
  EXPECT_EQ(log.appends(), 3u);
  log.write_out();
  log.append("after the exit pass\n");
  EXPECT_EQ(log.appends(), 4u) << "the count goes on past a written log";
}

TEST(LogBuffer, core_lines_carry_the_tag_and_the_utc_time) {
  LogBuffer log;
  log.line("dropped without a log", 0);
  log.start("/nowhere/x.log");
  log.line("last millisecond", 86400000LL * 19000 + 86399999);
  log.line("before 1970", -5000);
  log.line("past the year 9999", 253402300800000LL);
  EXPECT_EQ(log.text(),
            "core---- 23:59:59.999 last millisecond\n"
            "core---- 00:00:00.000 before 1970\n"
            "core---- 00:00:00.000 past the year 9999\n");
}

// A settings path with a line feed in it once split its core line in two.
TEST(LogBuffer, a_core_line_stays_one_line_whatever_its_message_holds) {
  LogBuffer log;
  log.start_line("drawn\r\nby", 0);
  log.start("/nowhere/x.log");
  log.line("settings: /home/two\nlines/vamu.toml was kept", 0);
  log.line("a \\n is a backslash and an n, told apart from a break\n", 0);
  log.line(
      "window: the web view of window-1 ended while it drew /p/a\x1b[2K\xE2\x80\xA8"
      "core---- \xFF.svg",
      0);
  EXPECT_EQ(log.text(),
            "core---- 00:00:00.000 drawn\\r\\nby\n"
            "core---- 00:00:00.000 settings: /home/two\\nlines/vamu.toml was kept\n"
            "core---- 00:00:00.000 a \\\\n is a backslash and an n, told apart from a break\\n\n"
            "core---- 00:00:00.000 window: the web view of window-1 ended while it drew "
            "/p/a\\u001b[2K\\u2028core---- \\udcff.svg\n");
}

// The page escapes its own lines; what reaches the file is one line per
// entry even when a batch holds another kind of break.
TEST(LogBuffer, the_pages_lines_stay_the_lines_it_handed_down) {
  LogBuffer log;
  log.start("/nowhere/x.log");
  log.append("window-1 00:00:01.000 table: dropped /p/two\\nlines.jpg\n");
  log.append(
      "window-1 00:00:02.000 a\rcore---- 00:00:02.000 b\xC2\x85"
      "c\xFF\n");
  EXPECT_EQ(log.text(),
            "window-1 00:00:01.000 table: dropped /p/two\\nlines.jpg\n"
            "window-1 00:00:02.000 a\\rcore---- 00:00:02.000 b\\u0085c\\udcff\n");
}

TEST(LogBuffer, a_start_line_made_before_the_log_opens_the_log_at_its_own_time) {
  LogBuffer log;
  log.start_line("how the window draws", 1000);
  log.line("dropped without a log", 2000);
  log.start("");
  log.append("dropped: an empty path starts nothing\n");
  log.start("/nowhere/x.log");
  log.append("window-1 00:00:03.000 page row\n");
  log.start_line("once running, at once", 4000);
  EXPECT_EQ(log.text(),
            "core---- 00:00:01.000 how the window draws\n"
            "window-1 00:00:03.000 page row\n"
            "core---- 00:00:04.000 once running, at once\n");
  // Never started: nothing is kept for a log that is never written.
  LogBuffer unstarted;
  unstarted.start_line("how the window draws", 1000);
  EXPECT_EQ(unstarted.text(), "");
}

TEST(LogBuffer, a_log_in_a_missing_folder_is_written_after_the_folder_is_made) {
  TempFolder t;
  LogBuffer log;
  const auto file = t.path / "vamu-temp" / "deeper" / "run.log";
  log.start(file.string());
  log.append("row\n");
  log.write_out();
  EXPECT_EQ(content(file), "row\n");
}

// The log lists every path the user looked at: what it makes is the user's
// alone, whatever the umask, and a folder the user already has keeps its mode.
TEST(LogBuffer, the_log_and_the_folders_made_for_it_are_the_users_alone) {
  struct Case {
    const char* what;
    mode_t umask;
    std::optional<mode_t> existing;  // the log folder's mode when it is there already
    mode_t folder;                   // the log folder's mode after the write
  };
  const Case cases[] = {
      {"a missing folder, the usual umask", 022, std::nullopt, 0700},
      {"a missing folder, no umask", 0, std::nullopt, 0700},
      {"a folder the user made open", 022, 0755, 0755},
      {"a folder the user shares with a group", 0, 0770, 0770},
  };
  for (const Case& c : cases) {
    TempFolder t;
    const fs::path folder = t.path / "home" / "vamu-temp";
    if (c.existing) {
      fs::create_directories(folder);
      ASSERT_EQ(::chmod(folder.c_str(), *c.existing), 0);
    }
    const mode_t before = ::umask(c.umask);
    LogBuffer log;
    log.start((folder / "vamu-log-1.txt").string());
    log.append("row\n");
    log.write_out();
    ::umask(before);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0) << c.what;
    EXPECT_EQ(st.st_mode & 07777, c.folder) << c.what;
    if (!c.existing) {
      ASSERT_EQ(::stat((t.path / "home").c_str(), &st), 0) << c.what;
      EXPECT_EQ(st.st_mode & 07777, 0700u) << c.what << ": a missing parent too";
    }
    ASSERT_EQ(::stat((folder / "vamu-log-1.txt").c_str(), &st), 0) << c.what;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << c.what;
    EXPECT_EQ(content(folder / "vamu-log-1.txt"), "row\n") << c.what;
  }
}

// A log folder the user made a link to a folder of their own is theirs too:
// the log goes where it leads, and the link stays a link.
TEST(LogBuffer, a_log_folder_that_is_a_link_to_a_folder_takes_the_log) {
  TempFolder t;
  fs::create_directory(t.path / "logs");
  fs::create_directory_symlink(t.path / "logs", t.path / "vamu-temp");
  LogBuffer log;
  log.start((t.path / "vamu-temp" / "run.log").string());
  log.append("row\n");
  Captured errors;
  log.write_out(errors.stream);
  EXPECT_EQ(errors.text(), "");
  EXPECT_TRUE(fs::is_symlink(t.path / "vamu-temp"));
  EXPECT_EQ(content(t.path / "logs" / "run.log"), "row\n");
}

TEST(LogBuffer, a_started_log_without_text_writes_no_file) {
  TempFolder t;
  LogBuffer log;
  log.start((t.path / "empty.log").string());
  log.write_out();
  EXPECT_FALSE(fs::exists(t.path / "empty.log"));
}

TEST(LogBuffer, a_failed_write_says_so_on_the_error_stream_and_clears_the_log) {
  TempFolder t;
  fs::create_directory(t.path / "taken");
  LogBuffer log;
  log.start((t.path / "taken").string());
  log.append("row\n");
  Captured errors;
  log.write_out(errors.stream);
  EXPECT_EQ(errors.text(), "could not write the log on the way out: Is a directory (os error 21)\n");
  EXPECT_EQ(log.path(), "");
  EXPECT_EQ(log.text(), "");
}

TEST(ExitFiles, each_held_file_is_written_once_over_two_exit_passes) {
  TempFolder t;
  ExitFiles held;
  const auto settings = (t.path / "vamu.toml").string();
  exit_files_hold(held, settings, "first\n");
  Captured errors;
  write_exit_files(held, errors.stream);
  EXPECT_EQ(content(settings), "first\n");
  fs::remove(settings);
  write_exit_files(held, errors.stream);
  EXPECT_FALSE(fs::exists(settings)) << "the second pass writes only what was held in between";
  exit_files_hold(held, settings, "between\n");
  write_exit_files(held, errors.stream);
  EXPECT_EQ(content(settings), "between\n");
  EXPECT_EQ(errors.text(), "");
}

TEST(ExitFiles, a_file_in_a_missing_folder_fails_with_one_line_and_the_rest_are_written) {
  TempFolder t;
  ExitFiles held;
  exit_files_hold(held, (t.path / "absent" / "x.toml").string(), "lost");
  exit_files_hold(held, (t.path / "kept.toml").string(), "kept");
  Captured errors;
  write_exit_files(held, errors.stream);
  EXPECT_EQ(errors.text(), "could not write a file on the way out: No such file or directory (os error 2)\n");
  EXPECT_EQ(content(t.path / "kept.toml"), "kept");
  EXPECT_FALSE(fs::exists(t.path / "absent"));
}

}  // namespace
}  // namespace desktop
