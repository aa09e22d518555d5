// The video window in the real program under Xvfb with openbox: a frameless
// 800 by 600 window, v starts another copy with a window of its own, a
// double click goes full screen, and Escape closes it.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;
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

struct Place {
  int x = -1, y = -1;
};

Place place_of(const Desktop& desktop, const std::string& id) {
  const std::string info = desktop.run("xwininfo -id " + id + " 2>&1");
  return {number(info, "Absolute upper-left X"), number(info, "Absolute upper-left Y")};
}

// With no compositor, a part of the window that another window covered is
// the window's to draw again: a static page must not keep what passed over it.
TEST(VideoWindow, a_covered_part_is_drawn_again_once_it_is_uncovered) {
  Desktop desktop;
  // The engine's own drawing, as a new user gets it (the harness turns its
  // DMA-BUF renderer off, which draws exposed parts itself).
  Session page(desktop, {"--note=Video"}, {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}});
  NEED(page);
  ASSERT_TRUE(eventually([&] { return desktop.visible_windows("Video").size() == 1; })) << desktop.launch_logs();
  const std::string window = desktop.visible_windows("Video").front();
  ASSERT_TRUE(eventually([&] {
    const Size size = size_of(desktop, window);
    return size.width == 800 && size.height == 600 && desktop.drawn(window);
  }));
  desktop.run("xdotool mousemove 0 0");
  const Place at = place_of(desktop, window);
  const Size size{800, 600};
  const fs::path shots = desktop.home() / "shots";
  fs::create_directories(shots);

  // The window as it stands, twice alike: nothing on it moves by itself.
  EXPECT_TRUE(eventually([&] {
    desktop.grab(shots / "before.png", at.x, at.y, size.width, size.height);
    std::this_thread::sleep_for(500ms);
    desktop.grab(shots / "again.png", at.x, at.y, size.width, size.height);
    return desktop.differing_pixels(shots / "before.png", shots / "again.png") == 0;
  }));

  // The engine lets go of a frame on the screen a few seconds after it
  // made it; a page left still longer than that has nothing to draw an
  // exposed part from.
  std::this_thread::sleep_for(10s);

  // A magenta window over a part of it, left out of the window manager's
  // hands (as a drag icon is), so that nothing else changes: no focus, no frame.
  const std::string cover = "xmessage -xrm '*overrideRedirect: True' -bg magenta -geometry 240x160+" +
                            std::to_string(at.x + 120) + "+" + std::to_string(at.y + 120) + " cover";
  desktop.run(cover + " >/dev/null 2>&1 & echo $! > '" + (shots / "cover.pid").string() + "'");
  EXPECT_TRUE(eventually([&] {
    desktop.grab(shots / "covered.png", at.x, at.y, size.width, size.height);
    return desktop.differing_pixels(shots / "before.png", shots / "covered.png") > 20000;
  })) << "the cover never showed";
  desktop.run("kill $(cat '" + (shots / "cover.pid").string() + "')");

  long left = -1;
  EXPECT_TRUE(eventually(
      [&] {
        desktop.grab(shots / "after.png", at.x, at.y, size.width, size.height);
        left = desktop.differing_pixels(shots / "before.png", shots / "after.png");
        return left == 0;
      },
      30s))
      << left << " pixels still differ from the window before it was covered";
}

}  // namespace
}  // namespace e2e
