// The video child window of the real program under Xvfb: where it lies, its
// hiding, the mouse on a playing video, a real drop, and closing the window
// while a video plays.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <thread>

#include "desktop/core/e2e/drag.h"
#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

// What xwininfo says of a window: its absolute position, size and map state.
struct WindowInfo {
  bool exists = false;
  int x = 0, y = 0, width = 0, height = 0;
  std::string map_state;
};

WindowInfo window_info(Desktop& desktop, const std::string& id) {
  WindowInfo info;
  const std::string text = desktop.run("xwininfo -id " + id + " 2>&1");
  const auto number = [&](const char* label) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(std::string(label) + ":\\s+(-?[0-9]+)"))) return 0;
    return std::stoi(m[1]);
  };
  info.exists = text.find("Absolute upper-left X") != std::string::npos;
  info.x = number("Absolute upper-left X");
  info.y = number("Absolute upper-left Y");
  info.width = number("Width");
  info.height = number("Height");
  std::smatch m;
  if (std::regex_search(text, m, std::regex("Map State: (\\w+)"))) info.map_state = m[1];
  return info;
}

// The window's place once it has one and keeps it: the window manager may
// still move the top-level window after the page has shown it, and a busy
// machine may show it before its page has given it its size. With no width,
// any size that holds will do.
WindowInfo settled_info(Desktop& desktop, const std::string& id, std::optional<int> width = std::nullopt) {
  WindowInfo last = window_info(desktop, id);
  EXPECT_TRUE(eventually([&] {
    std::this_thread::sleep_for(250ms);
    const WindowInfo now = window_info(desktop, id);
    const bool same = now.width == width.value_or(last.width) && now.height == last.height && now.x == last.x &&
                      now.y == last.y;
    last = now;
    return same;
  })) << "the window never settled at width " << width.value_or(last.width);
  return last;
}

struct VideoPage {
  explicit VideoPage(const std::map<std::string, std::string>& extra = {}) : page(desktop, {}, extra) {}
  Desktop desktop;
  Session page;
  std::string window;  // the program's top-level window

  bool ready() const { return page.ready(); }
  const std::string& why_not() const { return page.why_not(); }

  // Shows the window and starts collecting the video events in the page.
  void show() {
    page.script(
        "window.heard = []; window.vamu.listen('video-mouse', (p) => heard.push(p));"
        "window.vamu.listen('video-drop', (p) => heard.push(p));"
        "await window.vamu.shell('window.show', {}); return 0");
    eventually([&] { return desktop.visible_windows("Vamu").size() == 1; });
    const auto windows = desktop.visible_windows("Vamu");
    if (!windows.empty()) window = windows.front();
  }
  nlohmann::json heard() { return page.script("return window.heard"); }
  void forget_heard() { page.script("window.heard = []; return 0"); }

  std::string make(int x, int y, int width, int height) {
    const auto made =
        page.invoke("window_video_make", {{"x", x}, {"y", y}, {"width", width}, {"height", height}});
    EXPECT_EQ(made["ok"], true) << made.dump();
    return made["value"].is_string() ? made["value"].get<std::string>() : std::string();
  }
  void place(int x, int y, int width, int height) {
    EXPECT_EQ(page.invoke("window_video_place", {{"x", x}, {"y", y}, {"width", width}, {"height", height}}),
              (nlohmann::json{{"ok", true}, {"value", nullptr}}));
  }

  // A clip that plays for longer than any test here looks at it (the
  // player takes only the audio panel's options, so it is not looped),
  // made when missing.
  std::string clip() {
    const fs::path clip = desktop.home() / "long clip.mp4";
    if (!fs::exists(clip)) {
      const std::string make =
          "ffmpeg -nostdin -v error -y -f lavfi -i "
          "testsrc=size=160x120:rate=25:duration=120 -f lavfi -i sine=duration=120 "
          "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest '" +
          clip.string() + "'";
      EXPECT_EQ(std::system(make.c_str()), 0);
    }
    return clip.string();
  }

  // The player as the audio panel starts it, playing the clip in the surface.
  void play(const std::string& handle) {
    auto all = nlohmann::json::parse(R"([["audio-fallback-to-null","yes"],["keepaspect","no"],
        ["audio-display","no"],["keep-open","yes"],["hwdec","auto-safe"],["vid","auto"]])");
    all.push_back({"wid", handle});
    const std::string file = clip();
    ASSERT_EQ(page.invoke("media_start", {{"options", all}})["ok"], true);
    ASSERT_EQ(page.invoke("media_send", {{"args", {"loadfile", file}}})["ok"], true);
    ASSERT_EQ(page.invoke("media_send", {{"args", {"set", "pause", "no"}}})["ok"], true);
    EXPECT_TRUE(eventually([&] {
      return page.invoke("media_read", {{"name", "vo-configured"}})["value"] == "yes";
    })) << "the library never drew into the window";
    EXPECT_TRUE(desktop.visible_windows("long clip.mp4 - mpv").empty())
        << "the library opened a window of its own";
  }
};

TEST(VideoSurface, lies_over_the_view_where_the_page_puts_it_and_hides_at_size_zero) {
  VideoPage v;
  NEED(v);
  v.show();
  ASSERT_FALSE(v.window.empty()) << v.desktop.launch_logs();
  // The page places its window as it starts, so where the window is is
  // asked afresh each time.
  const auto top = [&] { return window_info(v.desktop, v.window); };

  const std::string first = v.make(40, 30, 320, 240);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(eventually([&] {
    const WindowInfo s = window_info(v.desktop, first);
    const WindowInfo t = top();
    return s.x == t.x + 40 && s.y == t.y + 30 && s.width == 320 && s.height == 240 &&
           s.map_state == "IsViewable";
  })) << v.desktop.run("xwininfo -id " + first);

  v.place(0, 0, 0, 0);
  EXPECT_TRUE(eventually([&] { return window_info(v.desktop, first).map_state == "IsUnviewable"; }))
      << v.desktop.run("xwininfo -id " + first);
  v.place(100, 50, 200, 0);  // one side below 1 hides too
  v.place(100, 50, 200, 100);
  EXPECT_TRUE(eventually([&] {
    const WindowInfo s = window_info(v.desktop, first);
    const WindowInfo t = top();
    return s.x == t.x + 100 && s.y == t.y + 50 && s.width == 200 && s.height == 100 &&
           s.map_state == "IsViewable";
  })) << v.desktop.run("xwininfo -id " + first);

  // X holds 16-bit sizes: a page's huge rectangle is kept to them.
  v.place(-2147483647 - 1, 2147483647, 2147483647, 2147483647);
  EXPECT_TRUE(eventually([&] { return window_info(v.desktop, first).width == 32767; }))
      << v.desktop.run("xwininfo -id " + first);
  EXPECT_EQ(v.page.invoke("window_note"), (nlohmann::json{{"ok", true}, {"value", ""}})) << "the program is gone";

  // A second make replaces the first: only the newer handle stays.
  const std::string second = v.make(0, 0, 64, 48);
  EXPECT_NE(second, first);
  EXPECT_TRUE(eventually([&] { return !window_info(v.desktop, first).exists; }));
  EXPECT_TRUE(eventually([&] { return window_info(v.desktop, second).width == 64; }));

  EXPECT_EQ(v.page.invoke("window_video_drop"), (nlohmann::json{{"ok", true}, {"value", nullptr}}));
  EXPECT_TRUE(eventually([&] { return !window_info(v.desktop, second).exists; }));
  // Without a surface, placing and dropping do nothing.
  v.place(1, 1, 10, 10);
  EXPECT_EQ(v.page.invoke("window_video_drop"), (nlohmann::json{{"ok", true}, {"value", nullptr}}));
}

TEST(VideoSurface, the_mouse_on_a_playing_video_reaches_the_page_in_physical_pixels) {
  VideoPage v;
  NEED(v);
  v.show();
  ASSERT_FALSE(v.window.empty());
  const std::string handle = v.make(20, 10, 320, 240);
  v.play(handle);
  // The library's own window is inside ours now.
  EXPECT_NE(v.desktop.run("xwininfo -children -id " + handle).find("1 child"), std::string::npos)
      << v.desktop.run("xwininfo -children -id " + handle)
      << v.page.invoke("media_read", {{"name", "current-vo"}});

  v.desktop.run("xdotool mousemove --sync --window " + handle + " 100 80");
  std::this_thread::sleep_for(300ms);
  v.forget_heard();
  v.desktop.run("xdotool click 1");
  EXPECT_TRUE(eventually([&] { return v.heard().size() >= 2; }));
  EXPECT_EQ(v.heard(),
            nlohmann::json::parse(R"([{"kind":"down","x":100,"y":80},{"kind":"up","x":100,"y":80}])"));

  std::this_thread::sleep_for(1s);  // past the double-click time of the click before
  v.forget_heard();
  v.desktop.run("xdotool click --repeat 2 --delay 80 1");
  EXPECT_TRUE(eventually([&] { return v.heard().size() >= 4; }));
  std::vector<std::string> kinds;
  for (const auto& e : v.heard()) kinds.push_back(e["kind"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"down", "up", "double", "up"}));

  v.forget_heard();
  v.desktop.run("xdotool mousemove --sync --window " + handle + " 150 90");
  EXPECT_TRUE(eventually([&] {
    const auto heard = v.heard();
    return !heard.empty() && heard.back() == nlohmann::json::parse(R"({"kind":"move","x":150,"y":90})");
  })) << v.heard().dump();

  EXPECT_EQ(v.page.invoke("media_stop")["ok"], true);
  EXPECT_EQ(v.page.invoke("window_video_drop")["ok"], true);
  EXPECT_EQ(read_file(v.desktop.home().parent_path() / "driver.log").find("X Error"), std::string::npos);
}

// The GPU output cannot start where its graphics interface is missing (no
// Vulkan driver to be found, and a display that draws in software): the
// plain X11 output draws into the same child window, and no window of the
// library's own opens.
TEST(VideoSurface, without_a_gpu_output_the_x11_output_draws_in_the_child_window) {
  VideoPage v(std::map<std::string, std::string>{{"VK_ICD_FILENAMES", "/nonexistent/icd.json"}});
  NEED(v);
  v.show();
  ASSERT_FALSE(v.window.empty());
  const std::string handle = v.make(0, 0, 320, 240);
  v.play(handle);
  EXPECT_EQ(v.page.invoke("media_read", {{"name", "current-vo"}})["value"], "x11");
  EXPECT_NE(v.desktop.run("xwininfo -children -id " + handle).find("1 child"), std::string::npos)
      << v.desktop.run("xwininfo -children -id " + handle);
  EXPECT_EQ(v.page.invoke("media_stop")["ok"], true);
  EXPECT_EQ(v.page.invoke("window_note"), (nlohmann::json{{"ok", true}, {"value", ""}}))
      << "the program is gone";
}

// With no compositor, a part of the window that another window covered is
// the window's to draw again: the video surface with its paused picture and
// the page around it keep nothing of what passed over them.
TEST(VideoSurface, a_covered_part_of_a_paused_video_and_its_page_is_drawn_again) {
  // The engine's own drawing, as a new user gets it.
  VideoPage v(std::map<std::string, std::string>{{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}});
  NEED(v);
  v.show();
  ASSERT_FALSE(v.window.empty());
  const WindowInfo at = settled_info(v.desktop, v.window);
  v.play(v.make(40, 40, 320, 240));
  ASSERT_EQ(v.page.invoke("media_send", {{"args", {"set", "pause", "yes"}}})["ok"], true);
  v.desktop.run("xdotool mousemove 0 0");
  const fs::path shots = v.desktop.home() / "shots";
  fs::create_directories(shots);
  const auto grab = [&](const char* name) { v.desktop.grab(shots / name, at.x, at.y, 480, 360); };
  EXPECT_TRUE(eventually([&] {
    grab("before.png");
    std::this_thread::sleep_for(500ms);
    grab("again.png");
    return v.desktop.differing_pixels(shots / "before.png", shots / "again.png") == 0;
  })) << "the paused window never stood still";
  // Left still for longer than the engine keeps its last frame on the screen.
  std::this_thread::sleep_for(10s);
  grab("before.png");

  // Over the surface's lower right and the page beside it, outside the
  // window manager's hands, as a drag icon is.
  const std::string pid = (shots / "cover.pid").string();
  v.desktop.run("xmessage -xrm '*overrideRedirect: True' -bg magenta -geometry 240x160+" + std::to_string(at.x + 200) +
                "+" + std::to_string(at.y + 160) + " cover >/dev/null 2>&1 & echo $! > '" + pid + "'");
  EXPECT_TRUE(eventually([&] {
    grab("covered.png");
    return v.desktop.differing_pixels(shots / "before.png", shots / "covered.png") > 20000;
  })) << "the cover never showed";
  v.desktop.run("kill $(cat '" + pid + "')");
  long left = -1;
  EXPECT_TRUE(eventually(
      [&] {
        grab("after.png");
        left = v.desktop.differing_pixels(shots / "before.png", shots / "after.png");
        return left == 0;
      },
      30s))
      << left << " pixels still differ from the window before it was covered";
  EXPECT_EQ(v.page.invoke("media_stop")["ok"], true);
}

// The server cuts the library's own connection (xkill of the window it made
// in ours): that costs the video alone, and a new player plays again. The
// software renderer's output never winds down on a dead connection, so the
// stop of the old player is not waited for.
TEST(VideoSurface, the_library_losing_its_x_connection_leaves_the_program_running) {
  VideoPage v;
  NEED(v);
  v.show();
  ASSERT_FALSE(v.window.empty());
  const std::string handle = v.make(0, 0, 320, 240);
  v.play(handle);
  std::smatch child;
  const std::string tree = v.desktop.run("xwininfo -children -id " + handle);
  ASSERT_TRUE(std::regex_search(tree, child, std::regex("child:\\s+(0x[0-9a-f]+)"))) << tree;
  v.desktop.run("xkill -id " + child[1].str() + " >/dev/null 2>&1");
  const auto alive = [&] { return v.page.invoke("window_note") == nlohmann::json{{"ok", true}, {"value", ""}}; };
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(alive()) << "the program is gone";
  v.page.script("window.vamu.invoke('media_stop').catch(() => {}); return 0");
  EXPECT_TRUE(eventually([&] {
    return v.page.invoke("media_read", {{"name", "pause"}}) ==
           nlohmann::json{{"ok", false}, {"error", "this window has no player"}};
  }));
  v.play(v.make(10, 10, 160, 120));
  EXPECT_EQ(v.page.invoke("media_stop")["ok"], true);
  EXPECT_TRUE(alive()) << "the program is gone";
}

// Drags `what` ("files" or "text" and its items) from a source clear of the
// program's window onto the point x, y of the screen.
void drag_onto(VideoPage& v, const std::string& what, int x, int y, Offer offer = Offer::Taken) {
  const WindowInfo top = window_info(v.desktop, v.window);
  drag_and_drop(v.desktop, what, top.x + top.width + 40, top.y + 40, x, y, offer);
}

nlohmann::json drops_heard(VideoPage& v) {
  nlohmann::json drops = nlohmann::json::array();
  for (const auto& e : v.heard()) {
    if (e.contains("paths")) drops.push_back(e);
  }
  return drops;
}

TEST(VideoSurface, files_dropped_on_it_reach_its_page_as_paths_in_order) {
  VideoPage v;
  NEED(v);
  v.show();
  ASSERT_FALSE(v.window.empty());
  const std::string handle = v.make(0, 0, 400, 300);
  const WindowInfo to = settled_info(v.desktop, handle, 400);
  const fs::path one = v.desktop.home() / "first clip.mkv";
  const fs::path two = v.desktop.home() / "second.mp3";
  std::ofstream(one) << "x";
  std::ofstream(two) << "y";

  drag_onto(v, "files '" + one.string() + "' '" + two.string() + "'", to.x + 200, to.y + 150);
  EXPECT_TRUE(eventually([&] { return !drops_heard(v).empty(); })) << v.heard().dump();
  EXPECT_EQ(drops_heard(v), (nlohmann::json::array({{{"paths", {one.string(), two.string()}}}})));

  // A drag that offers no file list is turned away and sends nothing.
  v.forget_heard();
  drag_onto(v, "text hello", to.x + 200, to.y + 150, Offer::MayBeRefused);
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(drops_heard(v), nlohmann::json::array());
}

// The library must never find its window gone: when it stops after that, its
// last X call fails with no handler left but the one that ends the process.
TEST(VideoSurface, a_surface_dropped_while_its_video_plays_outlives_the_player) {
  VideoPage v;
  NEED(v);
  v.show();
  ASSERT_FALSE(v.window.empty());
  v.play(v.make(0, 0, 320, 240));
  EXPECT_EQ(v.page.invoke("window_video_drop"), (nlohmann::json{{"ok", true}, {"value", nullptr}}));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(v.page.invoke("media_stop"), (nlohmann::json{{"ok", true}, {"value", nullptr}}));
  std::this_thread::sleep_for(1s);
  // A new surface and player work as before.
  v.play(v.make(10, 10, 160, 120));
  EXPECT_EQ(v.page.invoke("window_video_make", {{"x", 0}, {"y", 0}, {"width", 80}, {"height", 60}})["ok"],
            true);
  EXPECT_EQ(v.page.invoke("media_stop")["ok"], true);
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(v.page.invoke("window_note"), (nlohmann::json{{"ok", true}, {"value", ""}}))
      << "the program is gone";
  const std::string log = read_file(v.desktop.home().parent_path() / "driver.log");
  EXPECT_EQ(log.find("X Error"), std::string::npos) << log;
}

TEST(VideoSurface, closing_the_window_while_a_video_plays_ends_the_program_cleanly) {
  VideoPage v;
  NEED(v);
  v.show();
  ASSERT_FALSE(v.window.empty());
  const std::string handle = v.make(0, 0, 320, 240);
  v.play(handle);
  const fs::path held = v.desktop.home() / "held.txt";
  ASSERT_EQ(v.page.invoke("desktop_exit_hold", {{"path", held.string()}, {"text", "written at exit"}})["ok"],
            true);

  // The window manager may miss a key while it settles the focus: asked
  // again then, as a person would.
  bool closed = false;
  for (int ask = 0; ask < 3 && !closed; ++ask) {
    v.desktop.run("xdotool windowactivate --sync " + v.window + " key --clearmodifiers alt+F4");
    closed = eventually([&] { return v.desktop.visible_windows("Vamu").empty(); }, 10s);
  }
  EXPECT_TRUE(closed);
  // The exit steps ran, so the program ended its own way and not on an X error.
  EXPECT_TRUE(eventually([&] { return read_file(held) == "written at exit"; })) << read_file(held);
  std::this_thread::sleep_for(1s);
  const std::string log = read_file(v.desktop.home().parent_path() / "driver.log");
  EXPECT_EQ(log.find("X Error"), std::string::npos) << log;
  EXPECT_EQ(log.find("BadWindow"), std::string::npos) << log;
}

}  // namespace
}  // namespace e2e
