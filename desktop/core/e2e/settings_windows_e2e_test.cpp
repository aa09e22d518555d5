// Several windows on one settings file. Every window is a process that
// writes at exit, one after another: each puts only what was changed in it
// into the file as it stands then, so no window loses another's settings, a
// window where nothing was changed changes nothing, and a hand edit made
// while windows are open stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include "desktop/core/e2e/harness.h"
#include "desktop/core/e2e/processes.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

// One window: its program's process, driven through its own session.
struct Window {
  std::unique_ptr<Session> page;
  pid_t core = 0;
};

bool sheet_with_help(Session& page) {
  return page.script(
             "return [...document.querySelectorAll('.myView')].filter((v) => getComputedStyle(v).display "
             "!== 'none').map((v) => v.dataset.view).join() === 'Sheet' && "
             "document.querySelector('.myHelpText') !== null") == true;
}

// A new window of its own program, once it shows the sheet with its help.
::testing::AssertionResult open_window(Desktop& desktop, Window& window) {
  const std::vector<pid_t> before = programs_of(desktop);
  window.page = std::make_unique<Session>(desktop, std::vector<std::string>{});
  if (!window.page->ready()) return ::testing::AssertionFailure() << window.page->why_not();
  const bool found = eventually([&] {
    for (const pid_t pid : programs_of(desktop)) {
      if (std::find(before.begin(), before.end(), pid) == before.end()) window.core = pid;
    }
    return window.core != 0;
  });
  if (!found) return ::testing::AssertionFailure() << "no new window process" << desktop.launch_logs();
  if (!eventually([&] { return sheet_with_help(*window.page); }))
    return ::testing::AssertionFailure() << "the sheet never showed with its help panel";
  return ::testing::AssertionSuccess();
}

// h, as typed into the window: the help panel goes, and the page hands its
// settings down at once.
::testing::AssertionResult hide_the_help(Window& window) {
  window.page->script("window.dispatchEvent(new KeyboardEvent('keydown', {key: 'h'})); return 0");
  if (!eventually([&] {
        return window.page->script("return document.querySelector('.myHelpText') === null") == true;
      }))
    return ::testing::AssertionFailure() << "h did not hide the help panel";
  return ::testing::AssertionSuccess();
}

// Dark, chosen in the settings view.
::testing::AssertionResult choose_dark(Window& window) {
  Session& page = *window.page;
  const std::string dark = "document.querySelector('input[name=\"appearance.mode\"][value=\"dark\"]')";
  const auto shown = [&] { return page.script("return " + dark + " !== null") == true; };
  // The page hears the menu only once its start is over, which can be after
  // its sheet shows, so the item is chosen again until the view shows.
  if (!eventually([&] {
        page.script(
            "await window.vamu.shell('automation.emit', {event: 'menu', payload: 'menu-settings'}); return 0");
        return eventually(shown, 5s);
      }))
    return ::testing::AssertionFailure() << "the settings view never showed";
  page.script(dark + ".click(); return 0");
  if (!eventually([&] { return page.script("return " + dark + ".checked") == true; }))
    return ::testing::AssertionFailure() << "Dark was not taken";
  return ::testing::AssertionSuccess();
}

// Closes the window as the window manager would, and waits for its process
// to have written what it writes and ended.
::testing::AssertionResult close_window(Window& window) {
  window.page->close_window();
  if (!eventually([&] { return ended(window.core); }))
    return ::testing::AssertionFailure() << "the window's process did not end";
  window.page.reset();
  return ::testing::AssertionSuccess();
}

bool setting_is(const std::string& settings, const std::string& key, const std::string& value) {
  return std::regex_search(settings, std::regex("\n" + key + " += " + value + " "));
}

TEST(SettingsWindows, a_window_where_nothing_changed_closing_last_leaves_the_help_hidden) {
  Desktop desktop;
  NEED(desktop);
  const fs::path settings = desktop.home() / "vamu.toml";
  Window first, second;
  ASSERT_TRUE(open_window(desktop, first));
  ASSERT_TRUE(open_window(desktop, second));
  ASSERT_TRUE(hide_the_help(first));
  ASSERT_TRUE(close_window(first));
  EXPECT_TRUE(setting_is(read_file(settings), "help", "false")) << read_file(settings);
  ASSERT_TRUE(close_window(second));
  EXPECT_TRUE(setting_is(read_file(settings), "help", "false")) << read_file(settings);
}

TEST(SettingsWindows, a_hand_edit_made_while_two_untouched_windows_are_open_stays) {
  Desktop desktop;
  NEED(desktop);
  const fs::path settings = desktop.home() / "vamu.toml";
  Window first, second;
  ASSERT_TRUE(open_window(desktop, first));
  ASSERT_TRUE(open_window(desktop, second));
  std::string text = read_file(settings);
  const std::string images = "\nimages = 200 # factory 200\n";
  const auto at = text.find(images);
  ASSERT_NE(at, std::string::npos) << text;
  std::ofstream(settings, std::ios::binary) << text.replace(at, images.size(), "\nimages = 350 # by hand\n");

  ASSERT_TRUE(close_window(first));
  ASSERT_TRUE(close_window(second));
  EXPECT_NE(read_file(settings).find("\nimages = 350 # by hand\n"), std::string::npos) << read_file(settings);
}

TEST(SettingsWindows, two_windows_changing_two_settings_keep_both_in_either_close_order) {
  for (const bool help_first : {true, false}) {
    Desktop desktop;
    NEED(desktop);
    const fs::path settings = desktop.home() / "vamu.toml";
    Window helpless, dark;
    ASSERT_TRUE(open_window(desktop, helpless));
    ASSERT_TRUE(open_window(desktop, dark));
    ASSERT_TRUE(hide_the_help(helpless));
    ASSERT_TRUE(choose_dark(dark));
    ASSERT_TRUE(close_window(help_first ? helpless : dark));
    ASSERT_TRUE(close_window(help_first ? dark : helpless));
    const std::string text = read_file(settings);
    EXPECT_TRUE(setting_is(text, "help", "false")) << (help_first ? "help first" : "dark first") << ":\n"
                                                   << text;
    EXPECT_TRUE(setting_is(text, "mode", "\"dark\"")) << (help_first ? "help first" : "dark first") << ":\n"
                                                      << text;
  }
}

}  // namespace
}  // namespace e2e
