// The page's lines in the log the real program writes at its end, from a
// page that started again after its web process ended. The engine ends the
// WebDriver session with the web process, so the test then works the window
// through X, as a person would.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "desktop/core/e2e/drag.h"
#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

bool make_picture(const fs::path& path, const std::string& colour) {
  fs::create_directories(path.parent_path());
  const std::string command = "convert -size 320x240 xc:'" + colour + "' '" + path.string() + "'";
  return std::system(command.c_str()) == 0 && fs::exists(path);
}

// The one visible window titled `title`, or "".
std::string window_titled(const Desktop& desktop, const std::string& title,
                          std::chrono::seconds limit = 60s) {
  std::vector<std::string> windows;
  eventually([&] { return (windows = desktop.visible_windows(title)).size() == 1; }, limit);
  return windows.size() == 1 ? windows[0] : std::string();
}

// The middle of a window on the screen.
std::pair<int, int> middle_of(const Desktop& desktop, const std::string& window) {
  int x = 0, y = 0, width = 0, height = 0;
  std::istringstream shell(desktop.run("xdotool getwindowgeometry --shell " + window));
  for (std::string line; std::getline(shell, line);) {
    std::sscanf(line.c_str(), "X=%d", &x);
    std::sscanf(line.c_str(), "Y=%d", &y);
    std::sscanf(line.c_str(), "WIDTH=%d", &width);
    std::sscanf(line.c_str(), "HEIGHT=%d", &height);
  }
  return {x + width / 2, y + height / 2};
}

// How many pixels of the screen are pure green (a thumbnail of the green
// picture), or -1 when the screen cannot be read.
long green_pixels(const Desktop& desktop) {
  const fs::path shot = desktop.home().parent_path() / "screen.png";
  desktop.grab(shot, 0, 0, 1920, 1080);
  const std::string counted = trimmed(desktop.run("convert '" + shot.string() +
                                                  "' -fuzz 8% -fill white -opaque 'rgb(0,255,0)' -fill black "
                                                  "+opaque white -format '%[fx:int(mean*w*h)]' info: "
                                                  "2>/dev/null"));
  return counted.empty() ? -1 : std::atol(counted.c_str());
}

// The log's lines after the first that holds `after`; none when no line does.
std::vector<std::string> lines_after(const std::string& log, const std::string& after) {
  std::vector<std::string> lines;
  bool found = false;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (found) lines.push_back(line);
    found = found || line.find(after) != std::string::npos;
  }
  return lines;
}

// The page that starts again hands its lines down as the first page did, a
// minute on as much as at its start: a folder dropped then names its picture
// in the log.
TEST(PageLog, the_lines_of_a_page_that_started_again_reach_the_log_a_minute_later) {
  Desktop desktop;
  NEED(desktop);
  // "Alpha" comes before the Desktop on the disk, so that the sheet's page
  // from the Desktop never shows it.
  const fs::path dropped = desktop.home() / "Alpha";
  ASSERT_TRUE(make_picture(desktop.home() / "Desktop" / "a-red.png", "rgb(255,0,0)"));
  ASSERT_TRUE(make_picture(dropped / "b-green.png", "rgb(0,255,0)"));
  std::ofstream(desktop.home() / "vamu.toml") << "[log]\nrecord = true\n";
  Session page(desktop, {});
  NEED(page);
  ASSERT_TRUE(eventually([&] {
    return page.script(
               "const b = [...document.querySelectorAll('.myWelcomeButton')].find((b) => b.textContent === "
               "'Desktop'); if (b) b.click(); return Boolean(b)") == true;
  }));
  const std::string window = window_titled(desktop, "Desktop");
  ASSERT_FALSE(window.empty()) << "the sheet never showed the Desktop";

  // The window holds the sheet's place for a page that starts again.
  ASSERT_TRUE(eventually(
      [&] {
        const auto kept = page.script("return await window.vamu.shell('page.kept_place')");
        return kept.is_object() && kept.dump().find("/Desktop") != std::string::npos;
      },
      120s))
      << described(page.script("return await window.vamu.shell('page.kept_place')"));
  const auto before = page.web_processes();
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(::kill(before[0], SIGKILL), 0);
  ASSERT_TRUE(eventually(
      [&] {
        const auto now = page.web_processes();
        return now.size() == 1 && now[0] != before[0];
      },
      120s))
      << "no page started again";
  ASSERT_FALSE(window_titled(desktop, "Desktop").empty()) << "the new page never went back to its folder";

  // A minute on, the new page records what a drop does.
  std::this_thread::sleep_for(60s);
  const auto [x, y] = middle_of(desktop, window);
  drag_and_drop(desktop, "files '" + dropped.string() + "'", 1500, 100, x, y);
  EXPECT_FALSE(window_titled(desktop, "Alpha", 120s).empty()) << "the dropped folder never opened";
  // Its thumbnail on the screen: the page has recorded its row by then.
  EXPECT_TRUE(eventually([&] { return green_pixels(desktop) > 1000; }, 120s)) << "the thumbnail never showed";
  desktop.run("xdotool windowactivate --sync " + window + " key --clearmodifiers alt+F4 2>/dev/null");
  std::string log;
  ASSERT_TRUE(eventually([&] { return !(log = desktop.exit_log()).empty(); }, 90s)) << desktop.launch_logs();

  const auto after = lines_after(log, "window: the web view of window-1 ended");
  ASSERT_FALSE(after.empty()) << "the log never says the web view ended:\n" << log;
  const std::string green = (dropped / "b-green.png").string();
  bool opened = false, drawn = false;
  for (const std::string& line : after) {
    if (!line.starts_with("window-1 ")) continue;
    opened = opened || line.find(" pager: page 2, ") != std::string::npos;
    drawn = drawn || (line.find(" thumb ") != std::string::npos && line.find(green) != std::string::npos);
  }
  EXPECT_TRUE(opened) << "the new page's pager line of the drop is not in the log:\n" << log;
  EXPECT_TRUE(drawn) << "the new page's thumb row of " << green << " is not in the log:\n" << log;
}

}  // namespace
}  // namespace e2e
