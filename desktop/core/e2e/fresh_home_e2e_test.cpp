// A new user's home, which has none of the known folders yet (a minimal
// desktop makes no Desktop, Documents or Downloads): the program makes the
// folder it writes into or opens for the user, as xdg-user-dirs would
// (0755 less the umask), and makes none on a mere look-up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "desktop/core/e2e/harness.h"
#include "desktop/core/e2e/sheet_watch.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

const char* const known_folders[] = {"Desktop", "Documents", "Downloads", "Pictures"};

std::string octal(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%o", mode);
  return text;
}

// The mode a folder made with 0755 gets under this process's umask, which
// the program inherits.
std::string made_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return octal(0755u & ~mask);
}

// A folder's mode in octal, or "missing".
std::string mode_text(const fs::path& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) return "missing";
  return octal(status.st_mode & 07777u);
}

// Clicks the welcome text's button of that name, from a timer, so that a
// box it opens does not hold the script.
void click_welcome(Session& page, const std::string& name) {
  page.script("const b = [...document.querySelectorAll('.myWelcomeButton')].find((e) => e.textContent === '" +
              name + "'); setTimeout(() => b.click()); return 0");
}

bool welcome_shows(Session& page) {
  return page.script("return document.querySelector('.myWelcome') !== null") == true;
}

TEST(FreshHome,
     the_welcomes_desktop_and_downloads_open_folders_made_for_them_and_a_file_box_makes_no_pictures) {
  Desktop desktop;
  NEED(desktop);
  for (const char* name : known_folders) ASSERT_FALSE(fs::exists(desktop.home() / name)) << name;
  Session first(desktop, {});
  NEED(first);
  const std::string window = the_window(desktop);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(eventually([&] { return welcome_shows(first); }));

  // A look-up answers where the folder would be and makes nothing.
  EXPECT_EQ(first.script("return await window.vamu.shell('path.known_folder', {name: 'Documents'})"),
            (desktop.home() / "Documents").string());
  EXPECT_FALSE(fs::exists(desktop.home() / "Documents"));

  // "file": the open box starts in Pictures, which it only looks up.
  click_welcome(first, "file");
  std::string box;
  ASSERT_TRUE(eventually([&] { return !(box = desktop.focused_box(window)).empty(); }, 30s)) << "no file box";
  ASSERT_TRUE(eventually([&] { return desktop.drawn(box); })) << "the file box never drew itself";
  EXPECT_FALSE(fs::exists(desktop.home() / "Pictures")) << "the box's start made Pictures";
  desktop.run("xdotool sleep 0.3 key Escape");
  ASSERT_TRUE(eventually([&] { return desktop.focused_box(window).empty(); })) << "the box stayed";

  // Each window shows the welcome text until a folder opens; the second is
  // a process of its own.
  click_welcome(first, "Desktop");
  EXPECT_TRUE(eventually([&] { return fs::is_directory(desktop.home() / "Desktop"); }))
      << desktop.launch_logs();
  EXPECT_TRUE(eventually([&] { return !welcome_shows(first); })) << "the sheet never left its welcome text";
  EXPECT_EQ(mode_text(desktop.home() / "Desktop"), made_mode());

  Session second(desktop, {});
  NEED(second);
  ASSERT_TRUE(eventually([&] { return welcome_shows(second); }));
  click_welcome(second, "Downloads");
  EXPECT_TRUE(eventually([&] { return fs::is_directory(desktop.home() / "Downloads"); }))
      << desktop.launch_logs();
  EXPECT_TRUE(eventually([&] { return !welcome_shows(second); })) << "the sheet never left its welcome text";
  EXPECT_EQ(mode_text(desktop.home() / "Downloads"), made_mode());

  EXPECT_FALSE(fs::exists(desktop.home() / "Pictures"));
  EXPECT_FALSE(fs::exists(desktop.home() / "Documents")) << "made though no one wrote into it or opened it";
}

TEST(FreshHome, the_inventory_view_takes_a_folder_into_a_documents_folder_made_for_it) {
  Desktop desktop;
  NEED(desktop);
  // The folder to take, where the box starts; no Documents.
  const fs::path folder = desktop.home() / "Pictures";
  fs::create_directories(folder);
  std::ofstream(folder / "a.txt") << "one\n";
  ASSERT_FALSE(fs::exists(desktop.home() / "Documents"));
  Session page(desktop, {});
  NEED(page);
  const std::string window = the_window(desktop);
  ASSERT_FALSE(window.empty());
  const auto panel_text = [&] {
    const auto text = page.script("return document.querySelector('.inventoryPanel')?.innerText ?? ''");
    return text.is_string() ? text.get<std::string>() : std::string();
  };

  // t shows the inventory view; its button opens the box in Pictures, and
  // Return takes the folder the box shows.
  desktop.run("xdotool windowactivate --sync " + window + " key --clearmodifiers t");
  ASSERT_TRUE(eventually([&] { return panel_text().find("Vamu Inventory") != std::string::npos; }));
  page.script("setTimeout(() => document.querySelector('.inventoryPanel button').click()); return 0");
  ASSERT_TRUE(eventually([&] { return !desktop.focused_box(window).empty(); }, 30s)) << "no file box";
  ASSERT_TRUE(eventually([&] { return desktop.drawn(desktop.focused_box(window)); }));
  desktop.run("xdotool sleep 0.3 key Return");

  const fs::path output = desktop.home() / "Documents" / "vamu-inventory.txt";
  const std::string summary =
      "# " + nlohmann::json(folder.string()).dump() + " in the main process, done in ";
  std::string text;
  EXPECT_TRUE(eventually([&] {
    text = read_file(output);
    return text.find("\n" + summary) != std::string::npos;
  })) << text
      << panel_text() << desktop.launch_logs();
  EXPECT_NE(text.find(folder.string() + "/a.txt"), std::string::npos) << text;
  EXPECT_TRUE(eventually([&] { return panel_text().find(", done") != std::string::npos; })) << panel_text();
  EXPECT_EQ(mode_text(desktop.home() / "Documents"), made_mode());
}

}  // namespace
}  // namespace e2e
