// The browsing shell in the real program: the view it starts with, the keys
// it takes for itself, and the tables the settings file chooses.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

#define NEED(thing) \
  if (!(thing).ready()) GTEST_SKIP() << (thing).why_not();

template <class Check>
bool eventually(Check check, std::chrono::milliseconds limit = 20s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (check()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return check();
}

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
  const std::string text = help_text(page);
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

}  // namespace
}  // namespace e2e
