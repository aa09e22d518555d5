// The browsing shell in the real program: the view it starts with, the keys
// it takes for itself, and the tables the settings file chooses.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include "desktop/core/e2e/drag.h"
#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

// The settings file the page reads as it starts.
void write_settings(const Desktop& desktop, const std::string& text) {
  std::ofstream(desktop.home() / "vamu.toml", std::ios::binary) << text;
}

// The views on screen, by name.
nlohmann::json shown_views(Session& page) {
  return page.script(
      "return [...document.querySelectorAll('.myView')].filter((v) => getComputedStyle(v).display !== 'none')"
      ".map((v) => v.dataset.view)");
}

nlohmann::json help_text(Session& page) {
  return page.script("return document.querySelector('.myHelpText')?.textContent ?? null");
}

std::string the_window(Desktop& desktop) {
  if (!eventually([&] { return desktop.visible_windows("Vamu").size() == 1; })) return "";
  return desktop.visible_windows("Vamu").front();
}

// A key typed into the window, as a user would.
void type_key(Desktop& desktop, const std::string& window, const std::string& key) {
  desktop.run("xdotool windowactivate --sync " + window + " key --clearmodifiers " + key);
}

// Where X has a window: its absolute top-left corner and its size.
struct Place {
  int x = 0, y = 0, width = 0, height = 0;
};

Place place_of(const Desktop& desktop, const std::string& id) {
  const std::string text = desktop.run("xwininfo -id " + id + " 2>&1");
  const auto number = [&](const char* label) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(std::string(label) + ":\\s+(-?[0-9]+)"))) return 0;
    return std::stoi(m[1]);
  };
  return {number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height")};
}

// Drags `file` from a drag source beside the window and drops it at (x, y).
void drop_file(const Desktop& desktop, const std::string& window, const fs::path& file, int x, int y) {
  const Place top = place_of(desktop, window);
  drag_and_drop(desktop, "files '" + file.string() + "'", top.x + top.width + 40, top.y + 40, x, y);
}

TEST(Shell, shows_the_contact_sheet_with_help_over_it) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  ASSERT_FALSE(the_window(desktop).empty()) << "the shell shows its window\n" << desktop.launch_logs();
  EXPECT_TRUE(eventually([&] { return shown_views(page) == nlohmann::json::array({"Sheet"}); })) << shown_views(page);
  EXPECT_TRUE(eventually([&] { return help_text(page).is_string(); })) << "hud.help is on from the factory";
  EXPECT_TRUE(fs::exists(desktop.home() / "vamu.toml")) << "a new settings file is written at the start";
}

TEST(Shell, h_shows_the_help_panel_and_t_the_inventory) {
  Desktop desktop;
  write_settings(desktop, "[hud]\nhelp = false\n");
  Session page(desktop, {});
  NEED(page);
  const std::string window = the_window(desktop);
  ASSERT_FALSE(window.empty()) << desktop.launch_logs();
  ASSERT_TRUE(eventually([&] { return shown_views(page) == nlohmann::json::array({"Sheet"}); }));
  EXPECT_EQ(help_text(page), nullptr);

  type_key(desktop, window, "h");
  ASSERT_TRUE(eventually([&] { return help_text(page).is_string(); })) << "h shows the help panel";
  const std::string text = as<std::string>(help_text(page));
  EXPECT_TRUE(text.starts_with(std::string(38, ' ') + "Vamu\n\n")) << text;
  EXPECT_NE(text.find("\n                     Esc|Backspace    Close the window\n"), std::string::npos) << text;
  // For a look at the panel: build/e2e-shots/help-panel.png.
  fs::create_directories(fs::path(VAMU_BINARY_DIR) / "e2e-shots");
  desktop.run("import -window root " + (fs::path(VAMU_BINARY_DIR) / "e2e-shots" / "help-panel.png").string());

  type_key(desktop, window, "t");
  EXPECT_TRUE(eventually([&] { return shown_views(page) == nlohmann::json::array({"Inventory"}); })) << shown_views(page);
  type_key(desktop, window, "t");
  EXPECT_TRUE(eventually([&] { return shown_views(page) == nlohmann::json::array({"Sheet"}); })) << shown_views(page);

  type_key(desktop, window, "h");
  EXPECT_TRUE(eventually([&] { return help_text(page) == nullptr; }));
}

TEST(Shell, the_view_item_shows_the_table_the_settings_name) {
  Desktop desktop;
  write_settings(desktop, "[view]\ntable = \"Comic\"\n");
  Session page(desktop, {});
  NEED(page);
  ASSERT_FALSE(the_window(desktop).empty()) << desktop.launch_logs();
  ASSERT_TRUE(eventually([&] { return shown_views(page) == nlohmann::json::array({"Sheet"}); }));

  // The View item, as a menu bar would choose it.
  page.script("await window.vamu.shell('automation.emit', {event: 'menu', payload: 'menu-fullscreen'}); return 0");
  ASSERT_TRUE(eventually([&] { return shown_views(page) == nlohmann::json::array({"Table"}); })) << shown_views(page);
  EXPECT_TRUE(eventually([&] {
    return page.script("return document.querySelector('[data-view=\"Table\"]').innerText.trim()") == "comic table stub";
  })) << page.script("return document.querySelector('[data-view=\"Table\"]').innerText");
}

// A file dropped on the window goes to the shell's dropPath; a sound goes to
// the audio view. (Dropped here on the video surface, which sends its drops
// to the page as the window does.)
TEST(Shell, a_sound_dropped_on_the_video_surface_opens_the_audio_view) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  const std::string window = the_window(desktop);
  ASSERT_FALSE(window.empty()) << desktop.launch_logs();
  ASSERT_TRUE(eventually([&] { return shown_views(page) == nlohmann::json::array({"Sheet"}); }));
  const auto made = page.invoke("window_video_make", {{"x", 0}, {"y", 0}, {"width", 400}, {"height", 300}});
  ASSERT_EQ(made["ok"], true) << made.dump();
  const std::string surface = as<std::string>(made["value"]);
  ASSERT_TRUE(eventually([&] { return place_of(desktop, surface).width == 400; }));
  const Place to = place_of(desktop, surface);
  const fs::path sound = desktop.home() / "a sound.wav";
  std::ofstream(sound) << "RIFF";

  drop_file(desktop, window, sound, to.x + 200, to.y + 150);
  EXPECT_TRUE(eventually([&] { return shown_views(page) == nlohmann::json::array({"Audio"}); })) << shown_views(page);
}

// A file dropped on the page itself reaches the shell's dropPath too.
TEST(Shell, a_sound_dropped_on_the_window_opens_the_audio_view) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  const std::string window = the_window(desktop);
  ASSERT_FALSE(window.empty()) << desktop.launch_logs();
  ASSERT_TRUE(eventually([&] { return shown_views(page) == nlohmann::json::array({"Sheet"}); }));
  const Place to = place_of(desktop, window);
  const fs::path sound = desktop.home() / "a sound.wav";
  std::ofstream(sound) << "RIFF";

  drop_file(desktop, window, sound, to.x + to.width / 2, to.y + to.height / 2);
  EXPECT_TRUE(eventually([&] { return shown_views(page) == nlohmann::json::array({"Audio"}); })) << shown_views(page);
}

// A dropped folder opens that folder, as one chosen in the open box does (it
// once opened the folder it lies in); a dropped picture opens its own folder.
TEST(Shell, a_folder_dropped_on_the_sheet_opens_that_folder_and_a_picture_its_own) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  const std::string window = the_window(desktop);
  ASSERT_FALSE(window.empty()) << desktop.launch_logs();
  ASSERT_TRUE(eventually([&] { return shown_views(page) == nlohmann::json::array({"Sheet"}); }));
  const fs::path outer = desktop.home() / "drops";
  const fs::path inner = outer / "a folder";
  fs::create_directories(inner);
  for (const fs::path& drawing : {outer / "outer.svg", inner / "inner.svg"}) {
    std::ofstream(drawing) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" height=\"40\">"
                              "<rect width=\"60\" height=\"40\" fill=\"#369\"/></svg>\n";
  }
  const auto first_picture = [&] {
    return page.script("return document.querySelector('[data-path]')?.dataset.path ?? null");
  };

  struct Case {
    fs::path dropped;
    fs::path first;  // the picture the sheet's page begins with
  };
  for (const Case& c : {Case{inner, inner / "inner.svg"}, Case{outer / "outer.svg", outer / "outer.svg"}}) {
    const Place to = place_of(desktop, window);
    drop_file(desktop, window, c.dropped, to.x + to.width / 2, to.y + to.height / 2);
    EXPECT_TRUE(eventually([&] { return first_picture() == c.first.string(); }))
        << "dropped " << c.dropped << ", the page begins with " << first_picture();
    EXPECT_EQ(shown_views(page), nlohmann::json::array({"Sheet"}));
  }
}

// Escape in the table closes the window at once, and the lines the page
// recorded just before are in the log written at exit.
TEST(Shell, escape_in_the_table_closes_the_window_keeping_its_last_log_lines) {
  Desktop desktop;
  write_settings(desktop, "[log]\nrecord = true\n");
  Session page(desktop, {});
  NEED(page);
  const std::string window = the_window(desktop);
  ASSERT_FALSE(window.empty()) << desktop.launch_logs();
  ASSERT_TRUE(eventually([&] { return shown_views(page) == nlohmann::json::array({"Sheet"}); }));
  page.script("await window.vamu.shell('automation.emit', {event: 'menu', payload: 'menu-fullscreen'}); return 0");
  ASSERT_TRUE(eventually([&] { return shown_views(page) == nlohmann::json::array({"Table"}); })) << shown_views(page);

  type_key(desktop, window, "Escape");
  EXPECT_TRUE(eventually([&] { return desktop.visible_windows("Vamu").empty(); }));
  std::string log;
  EXPECT_TRUE(eventually([&] {
    log = desktop.exit_log();
    return !log.empty();
  })) << "the program writes its log at exit";
  EXPECT_NE(log.find(" launch: first frame "), std::string::npos) << log;
}

// The card-on-a-plane bench is made once the Table view shows, so it takes
// its start point from the full-screen window, not the window before it was
// placed; its double click switches full screen through the shell.
TEST(Shell, the_card_on_a_plane_starts_in_the_middle_of_the_full_screen_window) {
  Desktop desktop;
  write_settings(desktop, "[view]\ntable = \"Space\"\n");
  Session page(desktop, {});
  NEED(page);
  const std::string window = the_window(desktop);
  ASSERT_FALSE(window.empty()) << desktop.launch_logs();
  ASSERT_TRUE(eventually([&] { return shown_views(page) == nlohmann::json::array({"Sheet"}); }));
  EXPECT_EQ(page.script("return document.querySelector('.mySpace') !== null"), false) << "made only when shown";
  const auto full_screen = [&] {
    return desktop.run("xprop -id " + window + " _NET_WM_STATE 2>&1").find("_NET_WM_STATE_FULLSCREEN") !=
           std::string::npos;
  };

  page.script("await window.vamu.shell('automation.emit', {event: 'menu', payload: 'menu-fullscreen'}); return 0");
  ASSERT_TRUE(eventually([&] { return shown_views(page) == nlohmann::json::array({"Table"}); })) << shown_views(page);
  ASSERT_TRUE(eventually(full_screen));
  const nlohmann::json screen = page.script("return [screen.width, screen.height]");
  const nlohmann::json card = page.script(
      "const r = document.querySelector('.mySpaceCard').getBoundingClientRect();"
      "return [r.x + r.width / 2, r.y + r.height / 2, innerWidth, innerHeight]");
  EXPECT_EQ(card[2], screen[0]) << card.dump() << " on a screen of " << screen.dump();
  EXPECT_EQ(card[3], screen[1]) << card.dump() << " on a screen of " << screen.dump();
  EXPECT_NEAR(card[0].get<double>(), card[2].get<double>() / 2, 1) << card.dump();
  EXPECT_NEAR(card[1].get<double>(), card[3].get<double>() / 2, 1) << card.dump();
  // For a look at the bench: build/e2e-shots/space-table.png.
  fs::create_directories(fs::path(VAMU_BINARY_DIR) / "e2e-shots");
  desktop.run("import -window root " + (fs::path(VAMU_BINARY_DIR) / "e2e-shots" / "space-table.png").string());

  // No --sync: the pointer may already be there, and xdotool would wait for a
  // move that never comes.
  const auto double_click = [&] {
    const Place at = place_of(desktop, window);
    desktop.run("xdotool mousemove " + std::to_string(at.x + at.width / 2) + " " +
                std::to_string(at.y + at.height / 2) + " click --repeat 2 --delay 80 1");
  };
  double_click();
  EXPECT_TRUE(eventually([&] { return !full_screen(); })) << "a double click leaves full screen";
  double_click();
  EXPECT_TRUE(eventually(full_screen)) << "and the next comes back to it";
}

}  // namespace
}  // namespace e2e
