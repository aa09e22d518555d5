// The video window in the real program under Xvfb with openbox: a frameless
// 800 by 600 window, v starts another copy with a window of its own, a
// double click goes full screen, and Escape closes it.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "desktop/core/e2e/harness.h"

using namespace std::chrono_literals;

namespace e2e {
namespace {

int number(const std::string& text, const std::string& label) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(label + ":\\s+(-?[0-9]+)"))) return -1;
  return std::stoi(m[1]);
}

struct Size {
  int width = -1, height = -1;
};

Size size_of(const Desktop& desktop, const std::string& id) {
  const std::string info = desktop.run("xwininfo -id " + id + " 2>&1");
  return {number(info, "Width"), number(info, "Height")};
}

std::string property(const Desktop& desktop, const std::string& id, const std::string& name) {
  return desktop.run("xprop -id " + id + " " + name + " 2>&1");
}

bool gone(const Desktop& desktop, const std::string& id) {
  return desktop.run("xwininfo -id " + id + " 2>&1").find("No such window") != std::string::npos;
}

TEST(VideoWindow, is_frameless_opens_another_on_v_goes_full_screen_on_a_double_click_and_closes_on_escape) {
  Desktop desktop;
  Session page(desktop, {"--note=Video"});
  NEED(page);
  ASSERT_TRUE(eventually([&] { return desktop.visible_windows("Video").size() == 1; })) << desktop.launch_logs();
  const std::string first = desktop.visible_windows("Video").front();

  EXPECT_TRUE(eventually([&] {
    const Size size = size_of(desktop, first);
    return size.width == 800 && size.height == 600;
  })) << desktop.run("xwininfo -id " + first);
  EXPECT_NE(property(desktop, first, "_NET_FRAME_EXTENTS").find("= 0, 0, 0, 0"), std::string::npos)
      << property(desktop, first, "_NET_FRAME_EXTENTS");
  EXPECT_EQ(page.script("return document.querySelector('.caption').textContent"), "V A M U V I D E O");
  EXPECT_EQ(page.script("return document.querySelectorAll('.captionButton').length"), 3);

  // v: another copy of the program, with a video window of its own.
  desktop.run("xdotool windowactivate --sync " + first + " key --clearmodifiers v");
  ASSERT_TRUE(eventually([&] { return desktop.visible_windows("Video").size() == 2; }))
      << desktop.run("xdotool search --name .");
  std::string second;
  for (const auto& id : desktop.visible_windows("Video")) {
    if (id != first) second = id;
  }
  EXPECT_NE(property(desktop, first, "_NET_WM_PID"), property(desktop, second, "_NET_WM_PID"));

  // A double click: full screen, without caption buttons.
  desktop.run("xdotool windowactivate --sync " + first + " mousemove --window " + first +
              " 400 300 click --repeat 2 --delay 80 1");
  EXPECT_TRUE(eventually([&] {
    return property(desktop, first, "_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
  })) << property(desktop, first, "_NET_WM_STATE");
  EXPECT_TRUE(eventually([&] {
    const Size size = size_of(desktop, first);
    return size.width == 1920 && size.height == 1080;
  }));
  EXPECT_TRUE(eventually([&] { return page.script("return document.querySelectorAll('.captionButton').length") == 0; }));

  // Escape closes the window, from full screen and from the window.
  desktop.run("xdotool windowactivate --sync " + first + " key --clearmodifiers Escape");
  EXPECT_TRUE(eventually([&] { return gone(desktop, first); })) << desktop.run("xwininfo -id " + first);
  desktop.run("xdotool windowactivate --sync " + second + " key --clearmodifiers Escape");
  EXPECT_TRUE(eventually([&] { return gone(desktop, second); })) << desktop.run("xwininfo -id " + second);
}

}  // namespace
}  // namespace e2e
