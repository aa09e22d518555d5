/*
 * Drives the window's start against a fake shell that records windows and exit codes. Where a test
 * calls `run_window_turn`, it does so on its own thread with a wait of milliseconds and its own
 * `WindowTurn`, so the whole run is over when the call returns and the records can be read without
 * the lock. The `on_made` hook plays the page that begins to load; a test that leaves it empty
 * sees the copy leave with 1.
 */
#include "desktop/core/start/window_life.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/core/state/app.h"
#include "desktop/core/state/log_buffer.h"
#include "desktop/core/windows/shell.h"
#include "desktop/core/windows/window_notes.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace desktop {
namespace {

struct FakeShell : Shell {
  std::mutex lock;
  std::vector<WindowSpec> made;
  std::vector<int> exits;
  bool fail_to_make = false;
  bool window = false;
  // Runs once a window is made: its page beginning to load.
  std::function<void()> on_made;

  void emit(const std::string&, std::string_view, std::string) override {}
  void forget_video_surface(const std::string&) override {}
  void exit(int code) override {
    std::lock_guard guard(lock);
    exits.push_back(code);
  }
  plim::Result<void> make_window(const WindowSpec& wanted) override {
    {
      std::lock_guard guard(lock);
      if (fail_to_make) return plim::failure("the display went away");
      made.push_back(wanted);
    }
    // Called after the guard's block has closed: the mutex is not recursive, so a hook that came
    // back into `exit` would otherwise lock it twice.
    if (on_made) on_made();
    return {};
  }
  bool has_window() override { return window; }
};

struct Folder {
  fs::path path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "vamu-life-XXXXXX").string();
    // `mkdtemp` writes the real name over the six X's, which is why the pattern is a string of its
    // own that can be changed.
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() { fs::remove_all(path); }
};

// Nanoseconds, and fixed rather than read from the clock, so that the distance between two
// launches is exact.
constexpr std::int64_t start = 1'700'000'000'000'000'000;

TEST(WindowLife, a_window_is_made_with_its_files_and_note_and_its_page_load_releases_the_turn) {
  Folder folder;
  FakeShell shell;
  App app;
  app.shell = &shell;
  WindowTurn turn;
  const WindowPlan plan{folder.path.string(), "Vamu", "Video", {"/tmp/a.mp4", "/tmp/b.mp4"}, start};
  // The page begins to load as its window is made, well inside the copy's
  // wait however busy the machine.
  shell.on_made = [&] {
    EXPECT_TRUE(turn.holding()) << "the turn is held while the window is made";
    page_began(turn);
  };
  run_window_turn(app, plan, {200ms, {}}, turn);

  ASSERT_EQ(shell.made.size(), 1u);
  const std::string label = shell.made[0].label;
  EXPECT_TRUE(label.starts_with("window-")) << label;
  EXPECT_EQ(shell.made[0].title, "Vamu");
  EXPECT_EQ(shell.made[0].note, "Video") << "the window keeps what it was made with";
  EXPECT_EQ(shell.made[0].files, plan.files);
  EXPECT_FALSE(turn.holding());
  EXPECT_TRUE(shell.exits.empty()) << "a page that began loading keeps its copy";
  EXPECT_EQ(take_open_files(app.open_files, label), plan.files);
  EXPECT_EQ(take_window_note(label), "Video");
  EXPECT_EQ(take_window_note(label), "") << "the note is answered once";
}

TEST(WindowLife, window_labels_count_up_within_the_process) {
  FakeShell shell;
  App app;
  app.shell = &shell;
  const WindowPlan plan{"", "Vamu", "", {}, start};
  const std::string first = make_window(app, plan);
  const std::string second = make_window(app, plan);
  // "window-" has seven characters, so `substr(7)` is the number. The two labels are compared with
  // each other and not with 1 and 2, since the counter is shared by the whole process and other
  // tests raise it too.
  EXPECT_EQ(std::stoi(second.substr(7)), std::stoi(first.substr(7)) + 1);
  EXPECT_EQ(take_open_files(app.open_files, first), std::vector<std::string>{}) << "no files, nothing held";
  EXPECT_EQ(take_window_note(first), "");
}

TEST(WindowLife, a_copy_without_a_note_inside_a_recent_launch_leaves_with_0_and_makes_no_window) {
  Folder folder;
  FakeShell shell;
  App app;
  app.shell = &shell;
  WindowTurn first_turn;
  // No page begins here, so this run lets its turn go before it returns. The second copy is
  // therefore turned away for starting 120 ms later (120'000'000 ns), not because the turn is
  // still held.
  run_window_turn(app, {folder.path.string(), "Vamu", "", {}, start}, {1ms, {}}, first_turn);
  ASSERT_EQ(shell.made.size(), 1u);

  FakeShell second_shell;
  App second;
  second.shell = &second_shell;
  WindowTurn second_turn;
  run_window_turn(second, {folder.path.string(), "Vamu", "", {"/tmp/x.jpg"}, start + 120'000'000}, {1ms, {}},
                  second_turn);
  EXPECT_TRUE(second_shell.made.empty());
  EXPECT_EQ(second_shell.exits, std::vector<int>{0});
}

TEST(WindowLife, a_page_that_never_begins_to_load_ends_the_copy_with_1) {
  Folder folder;
  FakeShell shell;
  App app;
  app.shell = &shell;
  WindowTurn turn;
  testing::internal::CaptureStderr();
  // The window is made, but with no hook nothing calls `page_began`; after 30 ms the run prints
  // the text, releases the turn and asks for exit 1.
  run_window_turn(app, {folder.path.string(), "Vamu", "Video", {}, start}, {30ms, {}}, turn);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors, std::string(page_never_loaded_text) + "\n");
  EXPECT_EQ(shell.exits, std::vector<int>{1});
  EXPECT_FALSE(turn.holding()) << "the turn goes with the copy";
}

TEST(WindowLife, a_window_that_cannot_be_made_is_logged_and_its_copy_leaves_after_the_wait) {
  Folder folder;
  FakeShell shell;
  // The fake fails before it reaches its hook, so this run ends the same way as one whose page
  // never begins, with the log line added.
  shell.fail_to_make = true;
  App app;
  app.shell = &shell;
  WindowTurn turn;
  const std::string log_path = (folder.path / "log.txt").string();
  process_log().start(log_path);
  testing::internal::CaptureStderr();
  run_window_turn(app, {folder.path.string(), "Vamu", "", {}, start}, {10ms, {}}, turn);
  testing::internal::GetCapturedStderr();
  EXPECT_NE(process_log().text().find(" window: could not make a window, the display went away\n"), std::string::npos)
      << process_log().text();
  EXPECT_EQ(shell.exits, std::vector<int>{1});
  // Done while the folder still stands, as the log was started on a path inside it.
  process_log().write_out();
}

TEST(WindowLife, the_ready_event_of_an_application_with_a_window_makes_none) {
  FakeShell shell;
  shell.window = true;
  App app;
  app.shell = &shell;
  on_ready(app, "Vamu", "app.vamu.test", {"--note=Video"});
  // A thread started by `on_ready` would be detached and could not be joined, so the test gives it
  // time to make a window before it looks.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(shell.made.empty());
}

TEST(WindowLife, later_page_loads_release_nothing_further) {
  WindowTurn turn;
  // Nothing is held yet: this call only marks the page as begun. The turn is taken afterwards, so
  // the second call shows that a release does not depend on being the first.
  page_began(turn);
  Folder folder;
  Turn taken = take_window_turn(folder.path.string(), Note::With, start);
  turn.hold(std::move(taken.lock_file));
  page_began(turn);
  EXPECT_FALSE(turn.holding()) << "every notification releases a held turn";
  EXPECT_TRUE(turn.page_began());
}

}  // namespace
}  // namespace desktop
