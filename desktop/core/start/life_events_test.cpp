#include "desktop/core/start/life_events.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "desktop/core/start/process_roles.h"
#include "desktop/core/state/app.h"
#include "desktop/core/windows/shell.h"

namespace fs = std::filesystem;

namespace desktop {
namespace {

TEST(ProcessRoles, only_the_first_argument_chooses_a_worker_role_byte_for_byte) {
  struct Case {
    std::vector<const char*> argv;
    Role role;
  };
  const Case cases[] = {
      {{"vamu"}, Role::Window},
      {{"vamu", "--inventory"}, Role::Inventory},
      {{"vamu", "--inventory-sandbox"}, Role::InventorySandbox},
      {{"vamu", "--sandbox-check", "/a", "/b"}, Role::SandboxCheck},
      {{"vamu", "--drawing-sandbox", "5", "1024", "30", "64"}, Role::DrawingSandbox},
      {{"vamu", "picture.svg", "--drawing-sandbox"}, Role::Window},
      {{"vamu", "--INVENTORY"}, Role::Window},
      {{"vamu", "--inventory "}, Role::Window},
      {{"vamu", "picture.jpg", "--inventory"}, Role::Window},
      {{"vamu", "\xED\xA0\x80"}, Role::Window},
      {{"vamu", "--note=Video"}, Role::Window},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_role(static_cast<int>(c.argv.size()), c.argv.data()), c.role) << c.argv.back();
  }
}

struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vamu-args-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path); }
};

TEST(FileArguments, keeps_existing_regular_files_in_order_and_follows_links) {
  TempFolder t;
  auto file = [&](const std::string& name) {
    std::ofstream(t.path / name) << "x";
    return (t.path / name).string();
  };
  const auto a = file("a.jpg");
  const auto b = file("b.png");
  const auto bad_name = file("bad\xFF.jpg");
  const auto note_file = file("--note=x");
  fs::create_directory(t.path / "folder");
  fs::create_symlink(t.path / "a.jpg", t.path / "link.jpg");
  fs::create_symlink(t.path / "gone", t.path / "dangling.jpg");
  ::mkfifo((t.path / "pipe").c_str(), 0600);
  const std::vector<std::string> args = {
      "--note=Video",    b,           (t.path / "folder").string(), (t.path / "missing").string(),
      (t.path / "link.jpg").string(), (t.path / "dangling.jpg").string(), bad_name,
      (t.path / "pipe").string(),     a};
  // A name that is not UTF-8 is a file like any other.
  EXPECT_EQ(file_arguments(args), (std::vector<std::string>{b, (t.path / "link.jpg").string(), bad_name, a}));
  // "--note=" is a file argument only when such a file exists.
  const auto here = fs::current_path();
  fs::current_path(t.path);
  EXPECT_EQ(file_arguments({"--note=x", "--note=y"}), (std::vector<std::string>{"--note=x"}));
  fs::current_path(here);
}

TEST(NoteArgument, is_the_first_argument_that_begins_with_note) {
  EXPECT_EQ(note_argument({"a.jpg", "--note=Video", "--note=Other"}), "Video");
  EXPECT_EQ(note_argument({"--note=\xFF", "--note="}), "");
  EXPECT_EQ(note_argument({"a.jpg"}), "");
}

struct CountingShell : Shell {
  std::vector<std::string> forgotten;
  void emit(const std::string&, std::string_view, std::string) override {}
  void forget_video_surface(const std::string& label) override { forgotten.push_back(label); }
  void exit(int) override {}
};

TEST(WindowEvents, closing_a_window_stops_only_its_own_inventories_and_is_harmless_twice) {
  App app;
  CountingShell shell;
  app.shell = &shell;
  app.inventories.runs["/out/a.txt"] = {"window-1", tarvo::inventory::make_shared_progress()};
  app.inventories.runs["/out/b.txt"] = {"window-10", tarvo::inventory::make_shared_progress()};
  window_event_handler(app, "window-1", WindowEvent::CloseRequested);
  window_event_handler(app, "window-1", WindowEvent::Destroyed);
  EXPECT_TRUE(app.inventories.runs["/out/a.txt"].progress->is_stopped());
  EXPECT_FALSE(app.inventories.runs["/out/b.txt"].progress->is_stopped());
  EXPECT_EQ(shell.forgotten, (std::vector<std::string>{"window-1", "window-1"}));
}

TEST(WindowEvents, a_window_with_nothing_to_release_closes_quietly) {
  App app;
  window_event_handler(app, "window-3", WindowEvent::CloseRequested);
  window_event_handler(app, "window-3", WindowEvent::Destroyed);
  EXPECT_TRUE(app.players->map.empty());
}

}  // namespace
}  // namespace desktop
