#include "desktop/core/windows/window_turn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace desktop {
namespace {

constexpr std::int64_t second = 1'000'000'000;
constexpr std::int64_t start = 1'700'000'000 * second + 123'456'789;

struct Folder {
  fs::path path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "vamu-turn-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() { fs::remove_all(path); }
  std::string lock() const { return (path / window_turn_file_name).string(); }
};

std::int64_t mtime_ns(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * second + st.st_mtim.tv_nsec;
}

void set_mtime(const std::string& path, std::int64_t ns) {
  const timespec times[2] = {{0, UTIME_OMIT},
                             {static_cast<time_t>(ns / second), static_cast<long>(ns % second)}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Another copy holding the turn: its own open file description, locked.
struct Holder {
  plim::UniqueFd fd;
  explicit Holder(const std::string& path) : fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)) {
    EXPECT_EQ(::flock(fd.get(), LOCK_EX | LOCK_NB), 0);
  }
};

TEST(WindowTurn, a_stamp_is_recent_up_to_two_tenths_of_a_second_either_side) {
  Folder folder;
  const std::string path = folder.lock();
  plim::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  struct Case {
    std::int64_t offset_ns;
    bool recent;
  };
  const Case cases[] = {
      {0, true},
      {200'000'000, true},
      {-200'000'000, true},
      {200'000'100, false},
      {-200'000'100, false},
      {199'999'999, true},
      {-5 * second, false},
      {start, false},
  };
  for (const Case& c : cases) {
    set_mtime(path, start + c.offset_ns);
    EXPECT_EQ(turn_is_recent(fd.get(), start), c.recent) << c.offset_ns;
  }
  EXPECT_FALSE(turn_is_recent(-1, start)) << "unreadable metadata is not recent";
}

TEST(WindowTurn, the_first_copy_makes_the_file_at_1970_takes_the_turn_and_stamps_its_start) {
  Folder folder;
  const std::string nested = (folder.path / "share" / "app.vamu.Vamu").string();
  Turn turn = take_window_turn(nested, Note::Without, start);
  ASSERT_EQ(turn.outcome, TurnOutcome::Taken);
  EXPECT_EQ(mtime_ns(nested + "/window-turn.lock"), start);
  EXPECT_EQ(fs::status(nested).permissions() & fs::perms::all, fs::perms::owner_all)
      << "a private data folder";
  // Children of this process must not inherit the held turn.
  EXPECT_NE(::fcntl(turn.lock_file.get(), F_GETFD) & FD_CLOEXEC, 0);
  std::size_t entries = 0;
  for ([[maybe_unused]] auto& entry : fs::directory_iterator(nested)) ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
}

TEST(WindowTurn, a_copy_with_a_note_takes_the_turn_without_stamping) {
  Folder folder;
  Turn turn = take_window_turn(folder.path.string(), Note::With, start);
  ASSERT_EQ(turn.outcome, TurnOutcome::Taken);
  EXPECT_EQ(mtime_ns(folder.lock()), 0) << "a new lock file carries 1970 and a note does not stamp it";
}

TEST(WindowTurn, a_copy_without_a_note_folds_into_a_recent_stamp_even_while_the_turn_is_held) {
  Folder folder;
  Holder holder(folder.lock());
  set_mtime(folder.lock(), start - 150'000'000);
  // The holder never lets go: waiting it out would take past half a minute.
  const auto began = std::chrono::steady_clock::now();
  Turn turn = take_window_turn(folder.path.string(), Note::Without, start, {20ms, 30s});
  EXPECT_EQ(turn.outcome, TurnOutcome::Duplicate);
  EXPECT_FALSE(turn.lock_file);
  EXPECT_LT(std::chrono::steady_clock::now() - began, 15s) << "it folds without waiting out the holder";
}

TEST(WindowTurn, a_waiting_copy_folds_when_the_holder_stamps_close_to_its_start) {
  Folder folder;
  auto holder = std::make_unique<Holder>(folder.lock());
  set_mtime(folder.lock(), 0);
  std::thread other([&] {
    std::this_thread::sleep_for(100ms);
    set_mtime(folder.lock(), start + 50'000'000);
  });
  // A busy machine may be slow to stamp; the copy waits for it.
  Turn turn = take_window_turn(folder.path.string(), Note::Without, start, {20ms, 60s});
  other.join();
  EXPECT_EQ(turn.outcome, TurnOutcome::Duplicate);
}

TEST(WindowTurn, a_copy_with_a_note_never_folds_and_waits_for_the_turn) {
  Folder folder;
  auto holder = std::make_unique<Holder>(folder.lock());
  set_mtime(folder.lock(), start);
  const auto began = std::chrono::steady_clock::now();
  std::thread other([&] {
    std::this_thread::sleep_for(150ms);
    holder.reset();  // the other copy's page began to load
  });
  Turn turn = take_window_turn(folder.path.string(), Note::With, start, {20ms, 60s});
  other.join();
  EXPECT_EQ(turn.outcome, TurnOutcome::Taken);
  EXPECT_GE(std::chrono::steady_clock::now() - began, 150ms);
  EXPECT_EQ(mtime_ns(folder.lock()), start) << "the stamp is left as it was";
}

TEST(WindowTurn, a_copy_that_cannot_lock_gives_up_once_the_whole_seconds_pass_and_never_stamps) {
  Folder folder;
  Holder holder(folder.lock());
  set_mtime(folder.lock(), 0);
  const auto began = std::chrono::steady_clock::now();
  // The program waits for whole seconds above 3; the test for above 0.
  Turn turn = take_window_turn(folder.path.string(), Note::Without, start, {20ms, 0s});
  const auto waited = std::chrono::steady_clock::now() - began;
  EXPECT_EQ(turn.outcome, TurnOutcome::GaveUp);
  EXPECT_GE(waited, 1s);
  // At the first poll past the whole second, not a whole second later (a
  // busy machine may wake the poll late).
  EXPECT_LT(waited, 2s);
  EXPECT_EQ(mtime_ns(folder.lock()), 0);
}

TEST(WindowTurn, a_folder_that_cannot_be_made_gives_up_at_once) {
  Folder folder;
  {
    std::FILE* f = std::fopen((folder.path / "plain").c_str(), "w");
    std::fclose(f);
  }
  EXPECT_EQ(take_window_turn((folder.path / "plain" / "app").string(), Note::Without, start).outcome,
            TurnOutcome::GaveUp);
  EXPECT_EQ(take_window_turn("relative/folder", Note::Without, start).outcome, TurnOutcome::GaveUp);
}

TEST(WindowTurn, a_new_lock_file_is_never_seen_without_its_1970_stamp) {
  // Made in place and stamped after, the file would show its fresh time for
  // a moment, and a copy reading it then would fold into a launch that
  // never stamped.
  Folder folder;
  const std::string path = folder.lock();
  std::atomic<bool> done{false};
  std::atomic<int> fresh_seen{0};
  std::thread watcher([&] {
    while (!done.load()) {
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0 && st.st_mtim.tv_sec != 0) fresh_seen++;
    }
  });
  for (int i = 0; i < 3000; ++i) {
    Turn turn = take_window_turn(folder.path.string(), Note::With, start);
    ASSERT_EQ(turn.outcome, TurnOutcome::Taken);
    ::unlink(path.c_str());
  }
  done = true;
  watcher.join();
  EXPECT_EQ(fresh_seen.load(), 0);
}

TEST(WindowTurn, the_local_data_folder_follows_xdg_data_home_else_the_home_folder) {
  const char* saved_data = std::getenv("XDG_DATA_HOME");
  const char* saved_home = std::getenv("HOME");
  const std::string keep_data = saved_data ? saved_data : "";
  const std::string keep_home = saved_home ? saved_home : "";
  ::setenv("HOME", "/home/someone", 1);
  ::setenv("XDG_DATA_HOME", "/data/xdg", 1);
  EXPECT_EQ(local_data_folder("app.vamu.Vamu"), "/data/xdg/app.vamu.Vamu");
  ::setenv("XDG_DATA_HOME", "relative/xdg", 1);
  EXPECT_EQ(local_data_folder("app.vamu.Vamu"), "/home/someone/.local/share/app.vamu.Vamu");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(local_data_folder("app.vamu.Vamu"), "/home/someone/.local/share/app.vamu.Vamu");
  if (saved_data)
    ::setenv("XDG_DATA_HOME", keep_data.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
  if (saved_home)
    ::setenv("HOME", keep_home.c_str(), 1);
  else
    ::unsetenv("HOME");
}

}  // namespace
}  // namespace desktop
