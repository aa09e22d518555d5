// What a window set aside at its start, told in the window: a hand-edited
// settings file with one slip, kept under another name, and a log the user
// asked for that cannot be written where it goes. Each is said once, on the
// contact sheet and in the settings view, in the warning colour; nothing else
// changes, and nothing of the user's is lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/core/e2e/harness.h"
#include "desktop/core/e2e/processes.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

// Ten of the user's values, and the line that holds the slip.
std::string hand_edited(const std::string& slip) {
  return "[sheet]\nbuckets = 3\n\n[bucket]\nimages = 50\n\n[thumbnail]\n" + slip +
         "\nbeam = \"Large\"\n\n[flip]\nback = 2\nforward = 3\n\n[gamma]\nkey = 1.5\n\n"
         "[hud]\nhelp = false\ninformation = true\n\n[appearance]\nmode = \"dark\"\n";
}

std::vector<fs::path> damaged_copies(const fs::path& home) {
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(home)) {
    if (entry.path().filename().string().starts_with("vamu.toml.damaged-")) copies.push_back(entry.path());
  }
  return copies;
}

// The lines at the top of the sheet, once the sheet shows.
nlohmann::json sheet_notices(Session& page) {
  return page.script(
      "const sheet = document.querySelector('[data-view=\"Sheet\"]');"
      "if (!sheet || getComputedStyle(sheet).display === 'none') return 'the sheet is not shown';"
      "return [...sheet.querySelectorAll('.mySheetTroubles p')].map((p) => p.textContent)");
}

nlohmann::json settings_notices(Session& page) {
  return page.script("return [...document.querySelectorAll('.settings .troubles p')].map((p) => p.textContent)");
}

// Whether the notices stand in the warning colour.
bool in_the_warning_colour(Session& page, const std::string& selector) {
  const auto colours = page.script(
      "const warn = document.createElement('span'); warn.style.color = 'var(--warn)'; document.body.append(warn);"
      "const notice = document.querySelector(" +
      nlohmann::json(selector).dump() +
      ");"
      "const colours = [notice && getComputedStyle(notice).color, getComputedStyle(warn).color];"
      "warn.remove(); return colours");
  return colours.is_array() && colours[0].is_string() && colours[0] == colours[1];
}

// Waits for the sheet to say exactly `expected`, then shows the settings view
// and waits for it to say the same.
void expect_told(Session& page, const nlohmann::json& expected) {
  EXPECT_TRUE(eventually([&] { return sheet_notices(page) == expected; })) << described(sheet_notices(page));
  EXPECT_TRUE(in_the_warning_colour(page, ".mySheetTroubles"));
  page.script("await window.vamu.shell('automation.emit', {event: 'menu', payload: 'menu-settings'}); return 0");
  EXPECT_TRUE(eventually([&] { return settings_notices(page) == expected; })) << described(settings_notices(page));
  EXPECT_TRUE(in_the_warning_colour(page, ".settings .troubles"));
}

TEST(WindowNotices, a_settings_file_with_one_slip_names_the_copy_that_keeps_the_users_values) {
  struct Case {
    const char* what;
    std::string slip;
  };
  for (const Case& c : {Case{"an open quote", "fit = \"RowFit"}, Case{"a key written twice", "fit = \"RowFit\"\nfit = \"AreaFit\""}}) {
    SCOPED_TRACE(c.what);
    Desktop desktop;
    const fs::path settings = desktop.home() / "vamu.toml";
    const std::string text = hand_edited(c.slip);
    std::ofstream(settings, std::ios::binary) << text;
    Session page(desktop, {});
    NEED(page);
    ASSERT_TRUE(eventually([&] { return desktop.visible_windows("Vamu").size() == 1; })) << desktop.launch_logs();
    std::vector<fs::path> copies;
    ASSERT_TRUE(eventually([&] {
      copies = damaged_copies(desktop.home());
      return copies.size() == 1;
    }));
    EXPECT_EQ(read_file(copies[0]), text) << "the user's values, byte for byte";

    nlohmann::json told;
    ASSERT_TRUE(eventually([&] {
      told = sheet_notices(page);
      return told.is_array() && told.size() == 1;
    })) << described(told);
    const std::string line = as<std::string>(told[0]);
    EXPECT_TRUE(line.starts_with("settings: could not read the file, ")) << line;
    EXPECT_TRUE(line.ends_with(", so what it held was kept in " + copies[0].string() +
                               " and the factory values written in its place"))
        << line;
    expect_told(page, nlohmann::json::array({line}));
    // The factory values, as before: light, help on.
    EXPECT_TRUE(eventually([&] { return read_file(settings).find("\nmode = \"system\" # factory") != std::string::npos; }));
    EXPECT_EQ(page.script("return document.querySelector('.myHelp') !== null"), true) << "help is on at the factory";
    page.close_window();
    EXPECT_TRUE(eventually([&] { return programs_of(desktop).empty(); }));
    EXPECT_EQ(read_file(copies[0]), text);
    EXPECT_EQ(damaged_copies(desktop.home()).size(), 1u);
  }
}

TEST(WindowNotices, a_log_folder_the_log_cannot_go_into_is_named_while_the_user_can_act) {
  struct Case {
    const char* what;
    void (*make)(const fs::path& home);
    std::string cause;  // after the folder's path
  };
  const Case cases[] = {
      {"a plain file", [](const fs::path& home) { std::ofstream(home / "vamu-temp") << "mine\n"; },
       " is a file, not a folder"},
      {"a dangling link", [](const fs::path& home) { fs::create_symlink(home / "gone" / "logs", home / "vamu-temp"); },
       " is a link, and following it said: No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desktop desktop;
    if (!desktop.ready()) GTEST_SKIP() << desktop.why_not();
    std::ofstream(desktop.home() / "vamu.toml") << "[log]\nrecord = true\n";
    c.make(desktop.home());
    Session page(desktop, {});
    NEED(page);
    ASSERT_TRUE(eventually([&] { return desktop.visible_windows("Vamu").size() == 1; })) << desktop.launch_logs();
    const std::string folder = (desktop.home() / "vamu-temp").string();
    expect_told(page, nlohmann::json::array({"log: this window's log cannot be written, because " + folder + c.cause}));
    page.close_window();
    EXPECT_TRUE(eventually([&] { return programs_of(desktop).empty(); }));
    if (fs::is_regular_file(fs::symlink_status(folder))) {
      EXPECT_EQ(read_file(folder), "mine\n") << "the file stays";
    }
  }
}

}  // namespace
}  // namespace e2e
