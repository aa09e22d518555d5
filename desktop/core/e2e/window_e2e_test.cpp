// The borderless-window commands and the file boxes from the real page,
// with the window manager's and X's own word on where the window is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "desktop/core/e2e/harness.h"

namespace e2e {
namespace {

nlohmann::json frame(double x, double y, double width, double height) {
  return {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

nlohmann::json frame_of(Session& page) {
  const auto answer = page.invoke("window_frame");
  return answer["ok"] == true ? answer["value"] : answer;
}

// A line "  Name:  value" of xwininfo's report.
std::string field(const std::string& report, const std::string& name) {
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find(name + ":");
    if (at != std::string::npos) {
      std::string value = line.substr(at + name.size() + 1);
      value.erase(0, value.find_first_not_of(' '));
      return value;
    }
  }
  return {};
}

// The frame as X and the window manager see it: the client window's place
// and size, with the frame the window manager puts around it.
nlohmann::json frame_seen_by_x(const Desktop& desktop, const std::string& id) {
  const std::string info = desktop.run("xwininfo -id " + id);
  const std::string extents = desktop.run("xprop -id " + id + " _NET_FRAME_EXTENTS");
  double left = 0, right = 0, top = 0, bottom = 0;
  const auto equals = extents.find('=');
  if (equals != std::string::npos) {
    std::sscanf(extents.c_str() + equals + 1, " %lf, %lf, %lf, %lf", &left, &right, &top, &bottom);
  }
  const double x = std::stod("0" + field(info, "Absolute upper-left X"));
  const double y = std::stod("0" + field(info, "Absolute upper-left Y"));
  const double width = std::stod("0" + field(info, "Width"));
  const double height = std::stod("0" + field(info, "Height"));
  return frame(x - left, y - top, width + left + right, height + top + bottom);
}

struct Shown {
  std::string id;
  std::string why_not;
};

Shown the_window(Desktop& desktop) {
  if (!eventually([&] { return desktop.visible_windows("Vamu").size() == 1; })) {
    return {"", "the page's window never showed\n" + desktop.launch_logs()};
  }
  return {desktop.visible_windows("Vamu").front(), ""};
}

TEST(WindowFrame, a_frame_set_from_the_page_is_where_x_shows_it_and_reads_back) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  const Shown window = the_window(desktop);
  ASSERT_FALSE(window.id.empty()) << window.why_not;

  const auto wanted = frame(120, 90, 900, 640);
  ASSERT_EQ(page.invoke("window_frame_set", {{"frame", wanted}})["ok"], true);
  EXPECT_TRUE(eventually([&] { return frame_of(page) == wanted; })) << frame_of(page).dump();
  EXPECT_EQ(frame_seen_by_x(desktop, window.id), wanted) << desktop.run("xwininfo -id " + window.id);

  // The array form, and a second frame from the first.
  const auto second = frame(300, 200, 700, 500);
  ASSERT_EQ(page.invoke("window_frame_set", {{"frame", {300, 200, 700, 500}}})["ok"], true);
  EXPECT_TRUE(eventually([&] { return frame_of(page) == second; })) << frame_of(page).dump();
  EXPECT_EQ(frame_seen_by_x(desktop, window.id), second);

  EXPECT_EQ(page.invoke("window_frame_set", {{"frame", {{"x", 1}}}})["error"],
            "command window_frame_set: the argument frame has no field y");
}

TEST(WindowFrame, a_frame_set_while_hidden_is_the_frame_the_window_shows_with) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  const Shown window = the_window(desktop);
  ASSERT_FALSE(window.id.empty()) << window.why_not;
  ASSERT_EQ(page.script("return await window.vamu.shell('window.hide', {})"), nullptr);
  ASSERT_TRUE(eventually([&] { return desktop.visible_windows("Vamu").empty(); }));

  const auto wanted = frame(64, 48, 800, 560);
  ASSERT_EQ(page.invoke("window_frame_set", {{"frame", wanted}})["ok"], true);
  EXPECT_EQ(frame_of(page), wanted) << "a hidden window answers the frame it will show with";
  ASSERT_EQ(page.script("return await window.vamu.window.show()"), nullptr);
  ASSERT_FALSE(the_window(desktop).id.empty());
  EXPECT_TRUE(eventually([&] { return frame_seen_by_x(desktop, window.id) == wanted; }))
      << frame_seen_by_x(desktop, window.id).dump();
  EXPECT_TRUE(eventually([&] { return frame_of(page) == wanted; })) << frame_of(page).dump();
}

TEST(WindowFullscreen, fills_the_screen_comes_back_and_leaves_a_hidden_window_hidden) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  const Shown window = the_window(desktop);
  ASSERT_FALSE(window.id.empty()) << window.why_not;
  const auto windowed = frame(100, 100, 800, 600);
  ASSERT_EQ(page.invoke("window_frame_set", {{"frame", windowed}})["ok"], true);
  ASSERT_TRUE(eventually([&] { return frame_of(page) == windowed; })) << frame_of(page).dump();

  ASSERT_EQ(page.invoke("window_fullscreen_enter")["ok"], true);
  EXPECT_TRUE(eventually([&] { return frame_of(page) == frame(0, 0, 1920, 1080); })) << frame_of(page).dump();
  ASSERT_EQ(page.invoke("window_fullscreen_leave")["ok"], true);
  EXPECT_TRUE(eventually([&] { return frame_of(page) == windowed; })) << frame_of(page).dump();

  // Full screen again, hidden by the page, then left: it stays hidden.
  ASSERT_EQ(page.invoke("window_fullscreen_enter")["ok"], true);
  ASSERT_TRUE(eventually([&] { return frame_of(page) == frame(0, 0, 1920, 1080); })) << frame_of(page).dump();
  ASSERT_EQ(page.script("return await window.vamu.shell('window.hide', {})"), nullptr);
  ASSERT_TRUE(eventually([&] { return field(desktop.run("xwininfo -id " + window.id), "Map State") == "IsUnMapped"; }));
  ASSERT_EQ(page.invoke("window_fullscreen_leave")["ok"], true);
  // Let the change and anything it could set off arrive, then look again.
  page.invoke("window_frame");
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(field(desktop.run("xwininfo -id " + window.id), "Map State"), "IsUnMapped");
  EXPECT_TRUE(desktop.visible_windows("Vamu").empty());
}

TEST(WindowDrag, the_window_follows_the_mouse_until_the_button_is_let_go) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  const Shown window = the_window(desktop);
  ASSERT_FALSE(window.id.empty()) << window.why_not;
  const auto start = frame(200, 150, 800, 600);
  ASSERT_EQ(page.invoke("window_frame_set", {{"frame", start}})["ok"], true);
  ASSERT_TRUE(eventually([&] { return frame_of(page) == start; })) << frame_of(page).dump();

  desktop.run("xdotool mousemove 500 400 mousedown 1");
  ASSERT_EQ(page.invoke("window_drag")["ok"], true);
  desktop.run("xdotool mousemove 530 420 sleep 0.1 mousemove 560 430");
  EXPECT_TRUE(eventually([&] { return frame_of(page) == frame(260, 180, 800, 600); })) << frame_of(page).dump();
  desktop.run("xdotool mouseup 1");
  EXPECT_EQ(frame_seen_by_x(desktop, window.id), frame(260, 180, 800, 600));

  // The button is up: the mouse goes, the window stays.
  desktop.run("xdotool mousemove 700 600");
  page.invoke("window_frame");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(frame_of(page), frame(260, 180, 800, 600));

  // A drag asked for after the button went up ends at the first move.
  ASSERT_EQ(page.invoke("window_drag")["ok"], true);
  desktop.run("xdotool mousemove 750 650");
  page.invoke("window_frame");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(frame_of(page), frame(260, 180, 800, 600));
}

// Starts dialog_open in the page and answers at once; `box_answer` waits
// for what it answered.
void open_box(Session& page, const nlohmann::json& args) {
  page.script("window.__box = window.vamu.invoke('dialog_open', " + args.dump() +
              ").then((v) => ({ok: true, value: v}), (e) => ({ok: false, error: String(e)})); return null");
}
nlohmann::json box_answer(Session& page) { return page.script("return await window.__box"); }

bool box_has_focus(const Desktop& desktop, const std::string& main) {
  return !desktop.focused_box(main).empty();
}

// Whether the focused window has drawn itself: the box takes keys once it has.
bool focused_box_drawn(const Desktop& desktop) {
  return desktop.drawn(trimmed(desktop.run("xdotool getactivewindow 2>/dev/null")));
}

TEST(FileDialog, dialog_open_answers_the_path_typed_into_the_box_or_nothing_when_cancelled) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  const Shown window = the_window(desktop);
  ASSERT_FALSE(window.id.empty()) << window.why_not;
  const auto folder = desktop.home() / "pick";
  std::filesystem::create_directories(folder);
  const std::string chosen = (folder / "chosen.txt").string();
  std::ofstream(chosen) << "a file to choose\n";
  const nlohmann::json args = {{"folder", false}, {"either", false}, {"multiple", false},
                               {"start", folder.string()}, {"kind", "Text"}, {"extensions", {"txt"}}};

  open_box(page, args);
  ASSERT_TRUE(eventually([&] { return box_has_focus(desktop, window.id); })) << "no file box took the focus";
  ASSERT_TRUE(eventually([&] { return focused_box_drawn(desktop); })) << "the file box never drew itself";
  desktop.run("xdotool key ctrl+l sleep 0.3 type --delay 20 '" + chosen + "'");
  desktop.run("xdotool sleep 0.3 key Return");
  EXPECT_EQ(box_answer(page), (nlohmann::json{{"ok", true}, {"value", {chosen}}}));

  open_box(page, args);
  ASSERT_TRUE(eventually([&] { return box_has_focus(desktop, window.id); })) << "no file box took the focus";
  ASSERT_TRUE(eventually([&] { return focused_box_drawn(desktop); })) << "the file box never drew itself";
  desktop.run("xdotool key Escape");
  EXPECT_EQ(box_answer(page), (nlohmann::json{{"ok", true}, {"value", nlohmann::json::array()}}));
}

// The boxes set no title of their own: the toolkit names them after the
// program, which must be the product's name, as on its windows, and not the
// executable's ("vamu").
TEST(FileDialog, the_open_folder_and_save_boxes_bear_the_product_name) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  const Shown window = the_window(desktop);
  ASSERT_FALSE(window.id.empty()) << window.why_not;
  const nlohmann::json files = {{"folder", false}, {"either", false}, {"multiple", false},
                                {"start", ""},     {"kind", "Text"},  {"extensions", {"txt"}}};
  nlohmann::json folders = files;
  folders["folder"] = true;
  const nlohmann::json save = {
      {"start", ""}, {"name", "list.txt"}, {"kind", "Text"}, {"extensions", {"txt"}}};
  struct Box {
    const char* what;
    const char* command;
    nlohmann::json args;
  };
  for (const Box& box :
       {Box{"the open box", "dialog_open", files}, Box{"the folder box", "dialog_open", folders},
        Box{"the save box", "dialog_save", save}}) {
    SCOPED_TRACE(box.what);
    page.script(std::string("window.__box = window.vamu.invoke('") + box.command + "', " + box.args.dump() +
                ").then((v) => ({ok: true, value: v}), (e) => ({ok: false, error: String(e)})); return null");
    std::string shown;
    ASSERT_TRUE(eventually([&] {
      shown = desktop.focused_box(window.id);
      return !shown.empty();
    })) << "no file box took the focus";
    EXPECT_EQ(trimmed(desktop.run("xdotool getwindowname " + shown)), "Vamu");
    const std::string names = desktop.run("xprop -id " + shown + " WM_NAME _NET_WM_NAME");
    EXPECT_EQ(names.find("\"vamu\""), std::string::npos) << names;
    std::this_thread::sleep_for(500ms);  // the box takes keys once it has drawn
    desktop.run("xdotool key Escape");
    EXPECT_EQ(box_answer(page)["ok"], true);
  }
}

}  // namespace
}  // namespace e2e
