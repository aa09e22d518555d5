// The shell's own operations and window events from the real page, checked
// against what the window manager, X and the page itself say.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "desktop/core/e2e/drag.h"
#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

// window.vamu.shell(name, args) in the page: {"ok": true, "value": ...} or
// {"ok": false, "error": text}.
nlohmann::json shell(Session& page, const std::string& name,
                     const nlohmann::json& args = nlohmann::json::object()) {
  // The name and the arguments go in through dump(), so quotes or letters like ü in them arrive as
  // valid JavaScript literals and cannot break the script. An operation that resolves with
  // undefined is turned into null, because undefined has no place in JSON. An error that is not a
  // string gets a prefix, so a comparison with refused() fails unless the page was given plain
  // text.
  return page.script(
      "try { const v = await window.vamu.shell(" + nlohmann::json(name).dump() + ", " + args.dump() +
      "); return {ok: true, value: v === undefined ? null : v} }"
      " catch (e) { return {ok: false, error: typeof e === 'string' ? e : 'not a text: ' + e} }");
}
// The tests compare the whole object, so an operation that unexpectedly answers with a value fails
// just as a refused one does.
nlohmann::json done() { return {{"ok", true}, {"value", nullptr}}; }
// The text is compared in full, which makes the wording of a refusal part of what the tests pin
// down.
nlohmann::json refused(const std::string& text) { return {{"ok", false}, {"error", text}}; }
// A refused call carries no value, so this gives null and the error text is lost.
nlohmann::json states(Session& page) { return shell(page, "window.states")["value"]; }

// The program's window, once the page has shown it.
std::string shown_window(Desktop& desktop) {
  // Waits for exactly one match, since a second window would leave it open which one the test is
  // about. When the wait runs out the id is empty, and the tests assert on that before they use
  // it.
  if (!eventually([&] { return desktop.visible_windows("Vamu").size() == 1; })) return {};
  return desktop.visible_windows("Vamu").front();
}

// The UTF-8 locale makes xprop print letters such as ü as they are, where it would otherwise
// escape them. Its error output is joined to the answer, so a failed expectation shows why there
// was no property.
std::string property(const Desktop& desktop, const std::string& id, const std::string& name) {
  return trimmed(desktop.run("LC_ALL=C.UTF-8 xprop -id " + id + " " + name + " 2>&1"));
}

// What xwininfo says of a window.
struct WindowInfo {
  int x = 0, y = 0, width = 0, height = 0;
};
// Position and size are those of the window itself, without the frame that the window manager puts
// around it, so they can be smaller than the frame a test has asked for.
WindowInfo window_info(const Desktop& desktop, const std::string& id) {
  const std::string text = desktop.run("xwininfo -id " + id + " 2>&1");
  const auto number = [&](const char* label) {
    std::smatch m;
    // Finds the label, a colon, blanks and a number with an optional minus: "Width: 800" gives
    // 800. A label that is not there gives 0, so a width of 0 also means that xwininfo had nothing
    // to say about the window.
    if (!std::regex_search(text, m, std::regex(std::string(label) + ":\\s+(-?[0-9]+)"))) return 0;
    return std::stoi(m[1]);
  };
  return {number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
          number("Height")};
}

// Starts collecting the page's window events, and the page's own drag and
// drop events, which a dropped file must never reach.
void listen_to_window(Session& page) {
  // Call this before the action under test, as events from before it are lost, and once per page:
  // a second call would empty the list but add a second set of listeners, and each event would
  // then be recorded twice. The drag listeners count without cancelling anything, so they do not
  // change how the page treats a drag.
  page.script(
      "window.heard = []; window.pageDrags = 0;"
      "for (const name of ['window:resized', 'window:focus', 'window:drop'])"
      "  window.vamu.listen(name, (payload) => heard.push({name, payload}));"
      "for (const name of ['dragenter', 'dragover', 'drop'])"
      "  document.addEventListener(name, () => { window.pageDrags++ });"
      "return 0");
}
// The filter keeps the order of arrival, so back() on the result is the latest payload of that
// event.
nlohmann::json heard(Session& page, const std::string& name) {
  return page.script("return heard.filter((e) => e.name === " + nlohmann::json(name).dump() +
                     ").map((e) => e.payload)");
}
// Empties the array in place and leaves the listeners registered, so later events still arrive.
// The count in pageDrags is not reset.
void forget_heard(Session& page) { page.script("heard.length = 0; return 0"); }

// Each change is asked for through the shell and then read back from the properties of the X
// window, so an answer of done() alone does not pass. The refused calls come first and are
// compared with their full error text.
TEST(ShellOperations, title_and_decorations_reach_the_window_manager) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  const std::string window = shown_window(desktop);
  ASSERT_FALSE(window.empty()) << desktop.launch_logs();

  // Arguments of the wrong kind are refused.
  EXPECT_EQ(shell(page, "window.set_title", {{"title", 5}}),
            refused("shell: window.set_title takes a title, a text"));
  // "no" would count as true in JavaScript, so the refusal shows that the value is checked for its
  // type and not just converted.
  EXPECT_EQ(shell(page, "window.set_decorations", {{"decorations", "no"}}),
            refused("shell: window.set_decorations takes decorations, true or false"));
  // The dash, the umlauts and the quotes have to survive the way through the page and the shell to
  // X. xprop prints the inner quotes with a backslash, which is why the raw string expected below
  // contains \".
  EXPECT_EQ(shell(page, "window.set_title", {{"title", "Bilder – ünï \"quoted\""}}), done());
  EXPECT_TRUE(eventually([&] {
    return property(desktop, window, "_NET_WM_NAME") ==
           R"(_NET_WM_NAME(UTF8_STRING) = "Bilder – ünï \"quoted\"")";
  })) << property(desktop, window, "_NET_WM_NAME");

  // The frame's extents are set by the window manager, so they tell whether it really draws a
  // frame, whatever the program has asked for.
  const auto framed = [&] { return property(desktop, window, "_NET_FRAME_EXTENTS"); };
  // The property must exist before its value is compared: an xprop error text would also differ
  // from four zeros and let the next check pass.
  ASSERT_NE(framed().find("_NET_FRAME_EXTENTS(CARDINAL) = "), std::string::npos) << framed();
  ASSERT_NE(framed(), "_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0")
      << "the window manager frames a new window";
  EXPECT_EQ(shell(page, "window.set_decorations", {{"decorations", false}}), done());
  EXPECT_TRUE(eventually([&] { return framed() == "_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0"; }))
      << framed();
  // This hint is the program's request, while the extents above are the window manager's response
  // to it. Both sides are checked.
  EXPECT_EQ(property(desktop, window, "_MOTIF_WM_HINTS"),
            "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0, 0x0, 0x0");
  EXPECT_EQ(shell(page, "window.set_decorations", {{"decorations", true}}), done());
  EXPECT_TRUE(eventually([&] { return framed() != "_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0"; }))
      << framed();
}

// Between the changes the window goes back to its plain state, so a flag left over from one step
// shows up in the next. After most changes the window manager's own property is compared as well,
// so that the shell's answer does not rest on its word alone.
TEST(ShellOperations, states_follow_full_screen_maximize_minimize_and_hiding) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  const std::string window = shown_window(desktop);
  ASSERT_FALSE(window.empty()) << desktop.launch_logs();
  const auto wm_state = [&] { return property(desktop, window, "_NET_WM_STATE"); };
  // Focus is left out here, because it depends on the window manager and not on the operation
  // being tested.
  const auto states_are = [&](bool visible, bool minimized, bool maximized, bool fullscreen) {
    // One answer is taken and its four flags compared, so they belong to the same moment. Asking
    // once per flag could mix two states during a change.
    const auto s = states(page);
    return s["visible"] == visible && s["minimized"] == minimized && s["maximized"] == maximized &&
           s["fullscreen"] == fullscreen;
  };
  EXPECT_TRUE(eventually([&] { return states_are(true, false, false, false); })) << states(page).dump();
  // The four flags compared above and "focused" make five; a key added to the answer has to be
  // added here too.
  EXPECT_EQ(states(page).size(), 5u) << states(page).dump();

  // Full screen is entered and left through the program's own commands and not through shell
  // operations, yet window.states has to follow it.
  ASSERT_EQ(page.invoke("window_fullscreen_enter")["ok"], true);
  EXPECT_TRUE(eventually([&] { return states_are(true, false, false, true); })) << states(page).dump();
  // Read without waiting, since the wait above has already seen the shell report full screen.
  EXPECT_NE(wm_state().find("_NET_WM_STATE_FULLSCREEN"), std::string::npos) << wm_state();
  ASSERT_EQ(page.invoke("window_fullscreen_leave")["ok"], true);
  EXPECT_TRUE(eventually([&] { return states_are(true, false, false, false); })) << states(page).dump();
  EXPECT_EQ(wm_state().find("_NET_WM_STATE_FULLSCREEN"), std::string::npos) << wm_state();

  EXPECT_EQ(shell(page, "window.maximize"), done());
  EXPECT_TRUE(eventually([&] { return states_are(true, false, true, false); })) << states(page).dump();
  EXPECT_NE(wm_state().find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos) << wm_state();
  EXPECT_NE(wm_state().find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos) << wm_state();
  EXPECT_EQ(shell(page, "window.unmaximize"), done());
  EXPECT_TRUE(eventually([&] { return states_are(true, false, false, false); })) << states(page).dump();
  // The shorter text covers both the vertical and the horizontal state, so a window left maximized
  // in one direction fails.
  EXPECT_EQ(wm_state().find("MAXIMIZED"), std::string::npos) << wm_state();
  // The first toggle starts from a plain window and must maximize it, the second starts from a
  // maximized one and must restore it. A toggle that ignored the current state would fail one of
  // the two.
  EXPECT_EQ(shell(page, "window.toggle_maximize"), done());
  EXPECT_TRUE(eventually([&] { return states_are(true, false, true, false); })) << states(page).dump();
  EXPECT_EQ(shell(page, "window.toggle_maximize"), done());
  EXPECT_TRUE(eventually([&] { return states_are(true, false, false, false); })) << states(page).dump();

  // Minimized is still visible: the program has not hidden it.
  EXPECT_EQ(shell(page, "window.minimize"), done());
  EXPECT_TRUE(eventually([&] { return states_are(true, true, false, false); })) << states(page).dump();
  EXPECT_NE(wm_state().find("_NET_WM_STATE_HIDDEN"), std::string::npos) << wm_state();
  // Showing must also bring back a minimized window, not just a hidden one; the hidden case
  // follows below.
  EXPECT_EQ(shell(page, "window.show"), done());
  EXPECT_TRUE(eventually([&] { return states_are(true, false, false, false); })) << states(page).dump();

  EXPECT_EQ(shell(page, "window.hide"), done());
  EXPECT_TRUE(eventually([&] { return states_are(false, false, false, false); })) << states(page).dump();
  // The shell's flag is not enough here: X must no longer list the window as visible either.
  EXPECT_TRUE(eventually([&] { return desktop.visible_windows("Vamu").empty(); }));
  EXPECT_EQ(states(page)["focused"], false);
  EXPECT_EQ(shell(page, "window.show"), done());
  EXPECT_TRUE(eventually([&] { return states_are(true, false, false, false); })) << states(page).dump();
}

TEST(ShellOperations, resized_reports_the_inner_size_and_focus_changes_reach_the_page) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  const std::string window = shown_window(desktop);
  ASSERT_FALSE(window.empty()) << desktop.launch_logs();
  // Has to come before the frame is set, or the resize could be over before the page listens.
  listen_to_window(page);

  // The size given here is that of the outer frame, while the event must carry the inner size, so
  // the two can differ by the borders and the title bar.
  ASSERT_EQ(page.invoke("window_frame_set",
                        {{"frame", {{"x", 100}, {"y", 80}, {"width", 900}, {"height", 640}}}})["ok"],
            true);
  // A change of size may be reported in several steps, so the latest event is compared with what X
  // says now. The bounds on the width make sure that the new frame has taken effect: without them,
  // an event for the starting size could match a window that has not changed yet.
  EXPECT_TRUE(eventually([&] {
    const auto sizes = heard(page, "window:resized");
    const WindowInfo inner = window_info(desktop, window);
    return !sizes.empty() &&
           sizes.back() == nlohmann::json{{"width", inner.width}, {"height", inner.height}} &&
           inner.width > 800 && inner.width <= 900;
  })) << heard(page, "window:resized").dump()
      << " " << desktop.run("xwininfo -id " + window);
  // The same size again says nothing new.
  forget_heard(page);
  // Only x changes, from 100 to 140. A move without a new size must not be reported as a resize.
  ASSERT_EQ(page.invoke("window_frame_set",
                        {{"frame", {{"x", 140}, {"y", 80}, {"width", 900}, {"height", 640}}}})["ok"],
            true);
  // There is nothing to poll for when no event is expected, so the test gives a wrong one half a
  // second to arrive.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(heard(page, "window:resized"), nlohmann::json::array());

  // Another window takes the focus, then ours has it back.
  ASSERT_TRUE(eventually([&] { return states(page)["focused"] == true; }));
  // The command runs in the background and echo $! prints its process id. The program's own output
  // is thrown away, so that the id is the only text that comes back.
  const std::string other_pid =
      trimmed(desktop.run(std::string(VAMU_DRAG_SOURCE) + " 1300 100 text other >/dev/null 2>&1 & echo $!"));
  ASSERT_TRUE(eventually([&] { return !desktop.visible_windows("drag source").empty(); }));
  const std::string other = desktop.visible_windows("drag source").front();
  desktop.run("xdotool windowactivate --sync " + other);
  EXPECT_TRUE(eventually([&] { return states(page)["focused"] == false; })) << states(page).dump();
  // The state is asked for and the event is sent to the page, so both are checked: one could be
  // right while the other is missing.
  EXPECT_TRUE(eventually([&] {
    const auto focus = heard(page, "window:focus");
    return !focus.empty() && focus.back() == nlohmann::json{{"focused", false}};
  })) << heard(page, "window:focus").dump();
  desktop.run("xdotool windowactivate --sync " + window);
  EXPECT_TRUE(eventually([&] {
    const auto focus = heard(page, "window:focus");
    return !focus.empty() && focus.back() == nlohmann::json{{"focused", true}};
  })) << heard(page, "window:focus").dump();
  EXPECT_EQ(states(page)["focused"], true);
  // atoi gives 0 for a text that is not a number, and kill with 0 would signal the test's whole
  // process group, so only a positive id is used.
  if (const int number = std::atoi(other_pid.c_str()); number > 0) ::kill(number, SIGTERM);
}

// Drags `what` ("files" or "text" and its items) from a source beside the
// window onto the screen point x, y.
void drag_onto(Desktop& desktop, const std::string& what, int x, int y, Offer offer = Offer::Taken) {
  // The source stands at x 1500, well to the right of a window whose frame begins at 50 and is 800
  // wide, so it does not cover the point of the drop.
  drag_and_drop(desktop, what, 1500, 100, x, y, offer);
}

// A file drop has to arrive as one event with plain paths, and the page must neither see the drag
// nor be replaced by the dropped file. A text drag afterwards shows that the event is kept for
// files.
TEST(ShellOperations, files_dropped_on_the_page_reach_it_as_paths_and_the_page_stays) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  const std::string window = shown_window(desktop);
  ASSERT_FALSE(window.empty()) << desktop.launch_logs();
  ASSERT_EQ(page.invoke("window_frame_set",
                        {{"frame", {{"x", 50}, {"y", 50}, {"width", 800}, {"height", 600}}}})["ok"],
            true);
  listen_to_window(page);
  // The marker lives in the page's window object, so loading another document, or the same one
  // again, would lose it.
  page.script("window.marker = 'still the page'; return 0");
  // The space, the # and the ü have to be escaped in a file URI. Comparing with the plain paths
  // shows that no escapes are left and that the name is not cut at the #.
  const fs::path one = desktop.home() / "a picture #1.jpg";
  const fs::path two = desktop.home() / "zwei ü.png";
  // The temporary streams close at the end of their statements, so both files are complete on disk
  // before the drag begins.
  std::ofstream(one) << "x";
  std::ofstream(two) << "y";

  EXPECT_TRUE(eventually([&] { return window_info(desktop, window).width > 0; }));
  const WindowInfo to = window_info(desktop, window);
  // The single quotes keep each path one argument despite its space and #. The target is the
  // middle of the inner window, clear of the frame.
  drag_onto(desktop, "files '" + one.string() + "' '" + two.string() + "'", to.x + to.width / 2,
            to.y + to.height / 2);
  EXPECT_TRUE(eventually([&] { return !heard(page, "window:drop").empty(); })) << page.script("return heard");
  // The list holds one event with both paths in the order they were dragged, so an event per file
  // or a second report of the same drop fails.
  EXPECT_EQ(heard(page, "window:drop"), nlohmann::json::array({{{"paths", {one.string(), two.string()}}}}));
  // The web view never saw the drag, so it went nowhere.
  EXPECT_EQ(page.script("return window.marker"), "still the page");
  EXPECT_EQ(page.script("return location.href"), "vamu://localhost/index.html");
  // Checked before the text drag below, which belongs to the web view and may raise the count.
  EXPECT_EQ(page.script("return window.pageDrags"), 0);

  // A drag without a file list is the web view's, and says nothing here.
  forget_heard(page);
  // The page need not accept text, so the helper is told that a refusal is fine. What counts is
  // that no window:drop follows.
  drag_onto(desktop, "text hello", to.x + to.width / 2, to.y + to.height / 2, Offer::MayBeRefused);
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(heard(page, "window:drop"), nlohmann::json::array());
  EXPECT_EQ(page.script("return window.marker"), "still the page");
  EXPECT_EQ(page.script("return location.href"), "vamu://localhost/index.html");
}

// Dark is set before null and again before light, because the system here prefers light: without a
// dark theme to undo, both steps would pass even if they did nothing.
TEST(ShellOperations, the_dark_theme_reaches_the_pages_color_scheme_and_null_gives_the_systems) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  // The page sets its own theme before it shows the window.
  ASSERT_FALSE(shown_window(desktop).empty()) << desktop.launch_logs();
  // The query is made anew at each call, so it gives the page's present color scheme.
  const auto dark = [&] { return page.script("return matchMedia('(prefers-color-scheme: dark)').matches"); };
  EXPECT_EQ(dark(), false) << "a system without settings prefers light";
  EXPECT_EQ(shell(page, "window.set_theme", {{"theme", "dark"}}), done());
  EXPECT_TRUE(eventually([&] { return dark() == true; }));
  EXPECT_EQ(shell(page, "window.set_theme", {{"theme", nullptr}}), done());
  EXPECT_TRUE(eventually([&] { return dark() == false; }));
  EXPECT_EQ(shell(page, "window.set_theme", {{"theme", "dark"}}), done());
  EXPECT_TRUE(eventually([&] { return dark() == true; }));
  EXPECT_EQ(shell(page, "window.set_theme", {{"theme", "light"}}), done());
  EXPECT_TRUE(eventually([&] { return dark() == false; }));
  // A text that names no theme and a value of the wrong kind are refused with different messages.
  EXPECT_EQ(shell(page, "window.set_theme", {{"theme", "blue"}}), refused("shell: no theme named blue"));
  EXPECT_EQ(shell(page, "window.set_theme", {{"theme", 1}}),
            refused(R"(shell: window.set_theme takes a theme, "light", "dark" or null)"));
}

TEST(ShellOperations, null_restores_a_dark_preference_the_system_started_with) {
  Desktop desktop;
  // The settings must be on disk before the session starts the program, as this test is about a
  // preference that is there from the beginning.
  fs::create_directories(desktop.home() / ".config/gtk-3.0");
  std::ofstream(desktop.home() / ".config/gtk-3.0/settings.ini")
      << "[Settings]\ngtk-application-prefer-dark-theme=1\n";
  Session page(desktop, {});
  NEED(page);
  // The page sets its own theme before it shows the window.
  ASSERT_FALSE(shown_window(desktop).empty()) << desktop.launch_logs();
  const auto dark = [&] { return page.script("return matchMedia('(prefers-color-scheme: dark)').matches"); };
  EXPECT_TRUE(eventually([&] { return dark() == true; }));
  // Light has to take effect first; otherwise the page would still be dark and null would have
  // nothing to restore.
  EXPECT_EQ(shell(page, "window.set_theme", {{"theme", "light"}}), done());
  EXPECT_TRUE(eventually([&] { return dark() == false; }));
  EXPECT_EQ(shell(page, "window.set_theme", {{"theme", nullptr}}), done());
  EXPECT_TRUE(eventually([&] { return dark() == true; }));
}

// The shell's answers are compared with those of X and the window manager, not with fixed numbers,
// apart from the width of the screen, its origin and the scale.
TEST(ShellOperations, monitors_and_the_cursor_answer_in_the_screens_pixels) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  ASSERT_FALSE(shown_window(desktop).empty()) << desktop.launch_logs();
  // The screen as X tells it, and the work area as the window manager does.
  int width = 0, height = 0;
  std::istringstream(desktop.run("xdotool getdisplaygeometry")) >> width >> height;
  // The numbers start at 0, so this also catches a failed xdotool call before its result is used
  // as the expected size.
  ASSERT_EQ(width, 1920);
  std::smatch m;
  const std::string area = desktop.run("xprop -root _NET_WORKAREA");
  // The matches in m point into the text of area, so area has to stay alive and unchanged until
  // the four numbers are read.
  ASSERT_TRUE(std::regex_search(area, m, std::regex("= (\\d+), (\\d+), (\\d+), (\\d+)"))) << area;
  const nlohmann::json work = {{"x", std::stoi(m[1])},
                               {"y", std::stoi(m[2])},
                               {"width", std::stoi(m[3])},
                               {"height", std::stoi(m[4])}};
  const nlohmann::json monitor = {{"x", 0},           {"y", 0},       {"width", width},
                                  {"height", height}, {"work", work}, {"scale", 1}};
  EXPECT_EQ(shell(page, "window.current_monitor"), (nlohmann::json{{"ok", true}, {"value", monitor}}));
  EXPECT_EQ(shell(page, "window.primary_monitor"), (nlohmann::json{{"ok", true}, {"value", monitor}}));
  EXPECT_EQ(shell(page, "window.scale_factor"), (nlohmann::json{{"ok", true}, {"value", 1}}));

  for (const auto& [x, y] : {std::pair{345, 234}, std::pair{1900, 1070}}) {
    desktop.run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
    // xdotool prints lines such as X=345, and the digits after the first two characters are the
    // coordinate. The other lines are passed over.
    std::istringstream where(desktop.run("xdotool getmouselocation --shell"));
    nlohmann::json seen = nlohmann::json::object();
    for (std::string line; std::getline(where, line);) {
      if (line.starts_with("X=")) seen["x"] = std::stoi(line.substr(2));
      if (line.starts_with("Y=")) seen["y"] = std::stoi(line.substr(2));
    }
    // First makes sure that the pointer really got there, so that a failure in the next line is
    // the shell's and not xdotool's.
    EXPECT_EQ(seen, (nlohmann::json{{"x", x}, {"y", y}}));
    EXPECT_EQ(shell(page, "window.cursor_position"), (nlohmann::json{{"ok", true}, {"value", seen}}));
  }
  // The page's own placement reads the same, in css pixels.
  EXPECT_EQ(page.script("return window.devicePixelRatio"), 1);
}

// At scale 2 the toolkit measures in halves of the screen's pixels; the page
// still gets the screen's own, and divides by the scale to css pixels.
TEST(ShellOperations, monitors_and_the_cursor_stay_in_the_screens_pixels_at_scale_two) {
  Desktop desktop;
  // The scale is set in the program's environment, so it holds from the start. The screen itself
  // keeps its 1920 by 1080 pixels.
  Session page(desktop, {}, {{"GDK_SCALE", "2"}});
  NEED(page);
  ASSERT_FALSE(shown_window(desktop).empty()) << desktop.launch_logs();
  const auto monitor = shell(page, "window.current_monitor");
  ASSERT_EQ(monitor["ok"], true) << monitor.dump();
  EXPECT_EQ(monitor["value"]["width"], 1920);
  EXPECT_EQ(monitor["value"]["height"], 1080);
  EXPECT_EQ(monitor["value"]["scale"], 2);
  EXPECT_EQ(shell(page, "window.scale_factor"), (nlohmann::json{{"ok", true}, {"value", 2}}));
  // Odd pixels lie between two of the toolkit's: they must not round down.
  for (const auto& [x, y] : {std::pair{344, 234}, std::pair{345, 235}, std::pair{1919, 1079}, std::pair{1, 0}}) {
    // At scale 2 the pixel 345 lies at 172.5 of the toolkit's units. Cut to 172 and doubled it
    // would come back as 344, and 1919 as 1918; the even 344 would survive that, which is why odd
    // points are in the list.
    desktop.run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
    EXPECT_EQ(shell(page, "window.cursor_position"),
              (nlohmann::json{{"ok", true}, {"value", {{"x", x}, {"y", y}}}}));
  }
  EXPECT_EQ(page.script("return window.devicePixelRatio"), 2);
  // The page measures in css pixels: 1920 / 2 = 960 and 1080 / 2 = 540.
  EXPECT_EQ(page.script("return [screen.width, screen.height]"), nlohmann::json::array({960, 540}));
}

TEST(ShellOperations, known_folders_the_shell_version_and_refusals) {
  Desktop desktop;
  // The user's own folders for two of them; the others have no setting.
  fs::create_directories(desktop.home() / ".config");
  // Written before the session starts, so that the program finds it. $HOME stands in the file as
  // it is, and the answers below must have it replaced by the home folder.
  std::ofstream(desktop.home() / ".config/user-dirs.dirs")
      << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DOWNLOAD_DIR=\"$HOME/Fetched things\"\n";
  Session page(desktop, {});
  NEED(page);
  const std::string home = desktop.home().string();
  const auto folder = [&](const std::string& name) {
    return shell(page, "path.known_folder", {{"name", name}});
  };
  const auto answer = [](const std::string& path) { return nlohmann::json{{"ok", true}, {"value", path}}; };
  EXPECT_EQ(folder("Pictures"), answer(home + "/Bilder"));
  EXPECT_EQ(folder("Downloads"), answer(home + "/Fetched things"));
  // Documents and Desktop have no entry in the file, so the answer falls back to a folder of that
  // name in the home folder. The test does not create either of them.
  EXPECT_EQ(folder("Documents"), answer(home + "/Documents"));
  EXPECT_EQ(folder("Desktop"), answer(home + "/Desktop"));
  EXPECT_EQ(folder("Home"), answer(home));
  // A folder the shell does not know is refused by name and gets no guessed path.
  EXPECT_EQ(folder("Music"), refused("shell: no known folder named Music"));
  EXPECT_EQ(shell(page, "path.known_folder", {{"name", nullptr}}),
            refused("shell: path.known_folder takes a name, a text"));

  EXPECT_EQ(shell(page, "app.shell_version"),
            (nlohmann::json{{"ok", true}, {"value", {{"name", "vamu-shell"}, {"version", "0.1.0"}}}}));
  EXPECT_EQ(shell(page, "webview.set_focus"), done());
  EXPECT_EQ(shell(page, "window.set_size", {{"width", 10}}),
            refused("shell: there is no operation named window.set_size"));
  // The operation exists but gets a bare text for its arguments. The script returns 'answered' if
  // the call goes through, so a missing refusal cannot pass for one.
  EXPECT_EQ(page.script("try { await window.vamu.shell('window.set_title', 'Vamu'); return 'answered' }"
                        " catch (e) { return e }"),
            "shell: the arguments of window.set_title are not an object");
}

TEST(ShellOperations, start_dragging_moves_the_window_while_the_main_button_is_down) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  const std::string window = shown_window(desktop);
  ASSERT_FALSE(window.empty()) << desktop.launch_logs();
  ASSERT_EQ(page.invoke("window_frame_set",
                        {{"frame", {{"x", 200}, {"y", 150}, {"width", 800}, {"height", 600}}}})["ok"],
            true);
  ASSERT_TRUE(eventually([&] { return window_info(desktop, window).x > 150; }));
  // Taken after the wait above, because a position read before the window manager has moved the
  // window would make the distances below wrong.
  const WindowInfo before = window_info(desktop, window);

  // Without a button down there is nothing to follow: the window stays.
  EXPECT_EQ(shell(page, "window.start_dragging"), done());
  // The pause gives a window that wrongly follows the mouse the time to move before its place is
  // read.
  desktop.run("xdotool mousemove --sync 900 700 sleep 0.3");
  EXPECT_EQ(window_info(desktop, window).x, before.x);

  // The drag is started from the page's own mousedown, while the button is still held. A refusal
  // is kept in dragError, which is printed if the window does not move.
  page.script(
      "document.addEventListener('mousedown', (e) => {"
      "  if (e.button === 0) window.vamu.shell('window.start_dragging').catch((e) => { window.dragError = e "
      "})"
      "}); return 0");
  const int x = before.x + 300;
  const int y = before.y + 200;
  // The whole gesture is one xdotool call, so the button stays down throughout. The pause after
  // mousedown lets the page hear it and the move begin before the mouse travels, and the last
  // pause lets the window catch up before the button is released.
  desktop.run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
              " mousedown 1 sleep 0.5" + " mousemove " + std::to_string(x + 40) + " " +
              std::to_string(y + 30) + " sleep 0.2" + " mousemove " + std::to_string(x + 120) + " " +
              std::to_string(y + 90) + " sleep 0.5 mouseup 1");
  // The window must move exactly as far as the mouse did in total, 120 across and 90 down; the
  // stop at 40 and 30 is part of that way and not added to it.
  EXPECT_TRUE(eventually([&] {
    const WindowInfo after = window_info(desktop, window);
    return after.x == before.x + 120 && after.y == before.y + 90;
  })) << desktop.run("xwininfo -id " + window)
      << page.script("return window.dragError ?? null");

  // Let go, the mouse moves alone.
  desktop.run("xdotool mousemove --sync 300 300 sleep 0.3");
  EXPECT_EQ(window_info(desktop, window).x, before.x + 120);
}

TEST(ShellOperations, closing_from_the_page_runs_the_close_steps_and_the_program_ends) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  ASSERT_FALSE(shown_window(desktop).empty()) << desktop.launch_logs();
  const fs::path held = desktop.home() / "held.txt";
  // Leaves a text to be written when the program exits, so the file is the sign that closing from
  // the page went through the exit steps and did not just remove the window.
  ASSERT_EQ(page.invoke("desktop_exit_hold", {{"path", held.string()}, {"text", "written at exit"}})["ok"],
            true);
  // The page goes with the window: the driver hears this script's end first.
  EXPECT_EQ(page.script("setTimeout(() => window.vamu.shell('window.close', {}), 300); return 0"), 0);
  EXPECT_TRUE(eventually([&] { return desktop.visible_windows("Vamu").empty(); }));
  // The window can be gone before the exit steps are finished, so the file is waited for
  // separately.
  EXPECT_TRUE(eventually([&] { return read_file(held) == "written at exit"; })) << read_file(held);
}

}  // namespace
}  // namespace e2e
