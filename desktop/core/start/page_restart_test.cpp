#include "desktop/core/start/page_restart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "desktop/core/start/life_events.h"
#include "desktop/core/state/app.h"
#include "desktop/core/windows/window_notes.h"

namespace fs = std::filesystem;

namespace desktop {
namespace {

struct ForgettingShell : Shell {
  std::vector<std::string> forgotten;
  void emit(const std::string&, std::string_view, std::string) override {}
  void forget_video_surface(const std::string& label) override { forgotten.push_back(label); }
  void exit(int) override {}
};

struct Folder {
  fs::path path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "vamu-restart-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() { fs::remove_all(path); }
};

std::string text_of(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The page reads the settings file at its start and hands every change down
// to be written at exit: a page started again must read the newest text.
TEST(PageRestart,
     the_held_settings_text_is_on_disk_before_the_page_starts_again_and_later_holds_still_reach_exit) {
  Folder folder;
  ForgettingShell shell;
  App app;
  app.shell = &shell;
  const fs::path settings = folder.path / "vamu.toml";
  std::ofstream(settings) << "images = 200\n";
  exit_files_hold(app.exit_files, settings.string(), "images = 150\n");

  restart_page(app, {"window-1", "Vamu", "", {}});
  EXPECT_EQ(text_of(settings), "images = 150\n");
  EXPECT_TRUE(app.exit_files.texts.empty());
  EXPECT_EQ(shell.forgotten, std::vector<std::string>{"window-1"})
      << "the old page's video child window goes";

  exit_files_hold(app.exit_files, settings.string(), "images = 120\n");
  exit_steps(app);
  EXPECT_EQ(text_of(settings), "images = 120\n");
}

TEST(PageRestart, the_new_page_is_told_the_note_and_files_the_window_was_made_with_once) {
  App app;
  const WindowSpec made{"window-7", "Vamu", "Video", {"/tmp/a.mp4", "/tmp/b.mp4"}};
  // The old page asked for both, the way every page starts.
  add_window_note(made.label, made.note);
  hold_open_files(app.open_files, made.label, made.files);
  ASSERT_EQ(take_window_note(made.label), "Video");
  ASSERT_EQ(take_open_files(app.open_files, made.label), made.files);

  restart_page(app, made);
  EXPECT_EQ(take_window_note(made.label), "Video");
  EXPECT_EQ(take_window_note(made.label), "");
  EXPECT_EQ(take_open_files(app.open_files, made.label), made.files);
  EXPECT_TRUE(take_open_files(app.open_files, made.label).empty());

  // A page that ended before it asked leaves its note kept: the new page
  // still finds it once, not twice.
  add_window_note("window-8", "Video");
  restart_page(app, {"window-8", "Vamu", "Video", {}});
  EXPECT_EQ(take_window_note("window-8"), "Video");
  EXPECT_EQ(take_window_note("window-8"), "");
}

}  // namespace
}  // namespace desktop
