/*
 * Tests the frame arithmetic, the JSON reading, the window commands and the drag record without a
 * display. FakeWindow stands behind the Shell interface: it keeps a size and a position, derives
 * its measurements from them and logs the changes asked of it. The tests set a frame, compare the
 * log with the expected requests and often read the frame back. The command test sends the same
 * work through a Dispatcher, so the page's JSON answers are covered too.
 */
#include "desktop/core/windows/window_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "desktop/core/commands/command_modules.h"
#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/dispatch/call.h"
#include "desktop/core/dispatch/dispatcher.h"
#include "desktop/core/state/app.h"
#include "desktop/core/windows/shell.h"
#include "desktop/core/windows/window_drag.h"

namespace desktop {
namespace {

// Reads "frame" the way window_frame_set takes it.
std::string read_frame(const std::string& args, Frame* frame = nullptr) {
  // The last argument is the app, which reading a frame does without here.
  Call c("window_frame_set", args, "window-1", nullptr);
  const Frame got = c.record<Frame>("frame", frame_from_json, frame_fields);
  // A refused read gives its full message as the outcome and leaves *frame as it was.
  if (!c.ok()) return c.refusal().body;
  if (frame != nullptr) *frame = got;
  return "ok";
}

// Each row gives raw argument text, the exact outcome and the frame expected when that outcome is
// "ok". Repeated names are refused for the frame's own four fields only, so a doubled "z" passes
// while a doubled "x" does not.
TEST(FrameJson, reads_an_object_or_an_array_and_names_what_is_wrong) {
  struct Case {
    const char* args;
    const char* outcome;
    Frame frame;
  };
  const Case cases[] = {
      {R"({"frame":{"x":1.5,"y":-2,"width":640,"height":480.25}})", "ok", {1.5, -2, 640, 480.25}},
      {R"({"frame":{"height":4,"width":3,"y":2,"x":1}})", "ok", {1, 2, 3, 4}},
      {R"({"frame":{"x":1,"y":2,"width":3,"height":4,"z":"any","more":{}}})", "ok", {1, 2, 3, 4}},
      {R"({"frame":[10,20,300,400.5]})", "ok", {10, 20, 300, 400.5}},
      {R"({"frame":[18446744073709551615,-9223372036854775808,0,1e300]})", "ok",
       {18446744073709551615.0, -9223372036854775808.0, 0, 1e300}},
      {R"({"frame":{"x":1,"y":2,"height":4}})", "command window_frame_set: the argument frame has no field width", {}},
      {R"({"frame":{"x":1,"y":2,"width":3,"height":4,"x":5}})",
       "command window_frame_set: the argument frame has the field x twice", {}},
      {R"({"frame":{"x":1,"y":2,"width":3,"height":4,"z":0,"z":1}})", "ok", {1, 2, 3, 4}},
      {R"({"frame":{"height":4,"x":1,"y":2,"width":3,"height":5}})",
       "command window_frame_set: the argument frame has the field height twice", {}},
      {R"({"frame":{"x":"1","y":2,"width":3,"height":4}})",
       "command window_frame_set: the argument frame must have a number as x, not \"1\"", {}},
      {R"({"frame":{"x":1,"y":2,"width":null,"height":4}})",
       "command window_frame_set: the argument frame must have a number as width, not null", {}},
      {R"({"frame":[1,2,3]})",
       "command window_frame_set: the argument frame must be a frame (x, y, width and height, or an array of four "
       "numbers), not [1,2,3]", {}},
      {R"({"frame":[1,2,3,4,5]})",
       "command window_frame_set: the argument frame must be a frame (x, y, width and height, or an array of four "
       "numbers), not [1,2,3,4,5]", {}},
      {R"({"frame":[1,2,true,4]})", "command window_frame_set: the argument frame must have a number as width, not true", {}},
      {R"({"frame":"0,0,1,1"})",
       "command window_frame_set: the argument frame must be a frame (x, y, width and height, or an array of four "
       "numbers), not \"0,0,1,1\"", {}},
      {R"({})", "command window_frame_set: the argument frame is missing", {}},
  };
  for (const Case& c : cases) {
    Frame frame;
    EXPECT_EQ(read_frame(c.args, &frame), c.outcome) << c.args;
    // Failing rows carry an empty frame that means nothing, so frames are compared for good rows
    // alone.
    if (std::string(c.outcome) == "ok") {
      EXPECT_EQ(frame, c.frame) << c.args;
    }
  }
}

// The check for repeats covers one frame object. Repeats in a neighbouring argument, in the
// arguments themselves or across objects nested in the frame leave the reading alone.
TEST(FrameJson, a_key_given_twice_elsewhere_in_the_arguments_is_not_the_frames_fault) {
  EXPECT_EQ(read_frame(R"({"other":{"a":1,"a":2},"frame":[1,2,3,4]})"), "ok");
  EXPECT_EQ(read_frame(R"({"frame":[1,2,3,4],"frame":{"x":1,"y":2,"width":3,"height":4}})"), "ok")
      << "arguments themselves keep the last of a repeated name";
  EXPECT_EQ(read_frame(R"({"frame":{"x":1,"y":2,"width":3,"height":4,"z":{"a":1},"w":{"a":2}}})"), "ok")
      << "the same key in two different objects is no repeat";
}

TEST(FrameJson, is_written_with_its_keys_in_order) {
  // The fields are doubles, so 1 is written as 1.0. The key order rests on ordered_json, as the
  // plain json type sorts its keys and would put height first.
  EXPECT_EQ(frame_json({1, 2.5, 3, 4}).dump(), R"({"x":1.0,"y":2.5,"width":3.0,"height":4.0})");
}

TEST(PixelConversions, css_and_physical_pixels_at_common_scales) {
  struct Case {
    double scale;
    PhysicalRect physical;
    Frame css;
  };
  // Each row is divided by its scale: at 1.25 a left edge of 100 becomes 80 and a height of 801
  // becomes 640.8.
  const Case cases[] = {
      {1, {-8, 0, 1920, 1080}, {-8, 0, 1920, 1080}},
      {1.25, {100, -50, 1000, 801}, {80, -40, 800, 640.8}},
      {2, {101, 33, 1281, 800}, {50.5, 16.5, 640.5, 400}},
  };
  // Exact comparison works because these scales are exact in binary, so each quotient is the
  // double nearest the true result, as the literal is.
  for (const Case& c : cases) EXPECT_EQ(css_frame(c.physical, c.scale), c.css) << c.scale;

  struct Whole {
    double css, scale;
    std::int32_t position;
    std::uint32_t length;
  };
  // Each css number goes through both conversions, which part below zero: -0.25 at scale 2 is
  // -0.5, giving -1 as a position and 0 as a length. The last rows go past the limits of both
  // types.
  const Whole wholes[] = {
      {10, 1, 10, 10},
      {10.5, 1, 11, 11},    // halves away from zero
      {-10.5, 1, -11, 0},   // a negative length is 0
      {10.2, 1.25, 13, 13}, // 12.75
      {10, 1.25, 13, 13},   // 12.5
      {-10, 1.25, -13, 0},  // -12.5
      {640.25, 2, 1281, 1281},
      {-0.25, 2, -1, 0},
      {1e12, 2, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::uint32_t>::max()},
      {-1e12, 2, std::numeric_limits<std::int32_t>::min(), 0},
      {std::nan(""), 2, 0, 0},
      {std::numeric_limits<double>::infinity(), 1, std::numeric_limits<std::int32_t>::max(),
       std::numeric_limits<std::uint32_t>::max()},
  };
  for (const Whole& w : wholes) {
    EXPECT_EQ(physical_position(w.css, w.scale), w.position) << w.css << " at " << w.scale;
    EXPECT_EQ(physical_length(w.css, w.scale), w.length) << w.css << " at " << w.scale;
  }
}

TEST(VisibleRect, takes_the_invisible_borders_off_and_never_goes_below_zero) {
  // The left border moves x from 100 to 108, and the width loses both sides: 816 - 16 = 800. The
  // height loses the bottom border alone: 639 - 8 = 631.
  EXPECT_EQ(visible_rect({100, 100, 816, 639}, {8, 0, 8, 8}), (PhysicalRect{108, 100, 800, 631}));
  // Both sides come out negative, 10 - 16 and 10 - 13, and are held at 0, while the position still
  // moves by the borders.
  EXPECT_EQ(visible_rect({0, 0, 10, 10}, {8, 5, 8, 8}), (PhysicalRect{8, 5, 0, 0}));
  EXPECT_EQ(visible_rect({5, 6, 7, 8}, {}), (PhysicalRect{5, 6, 7, 8}));
}

// A window whose outer rectangle is its inner size plus the invisible
// borders and a title bar, the borders changing with the size the way a
// window manager's may.
struct FakeWindow : Shell {
  void emit(const std::string&, std::string_view, std::string) override {}
  void forget_video_surface(const std::string&) override {}
  void exit(int) override {}

  double scale = 1;
  std::int32_t x = 0, y = 0;
  std::uint32_t inner_width = 800, inner_height = 600;
  std::uint32_t title = 30;
  std::uint32_t side = 0;  // a visible frame edge at each side
  InvisibleBorders borders{7, 0, 7, 7};
  bool borders_grow_with_size = false;
  // The requests for size, position and fullscreen as text, in the order received. Measuring adds
  // nothing, so tests can index the entries.
  std::vector<std::string> calls;

  InvisibleBorders borders_now() const {
    InvisibleBorders b = borders;
    // Depends on the current inner width, so a resize past 1000 changes what the next measurement
    // reports.
    if (borders_grow_with_size && inner_width > 1000) b = {12, 0, 12, 12};
    return b;
  }
  plim::Result<WindowMeasure> window_measure(const std::string& label) override {
    // One label is known. Any other fails here, which is how the tests reach the path of a window
    // that is gone.
    if (label != "window-1") return plim::failure("shell: the calling window is gone");
    const InvisibleBorders b = borders_now();
    WindowMeasure m;
    m.scale = scale;
    const auto length = [](std::int64_t n) { return static_cast<std::uint32_t>(n); };
    // The visible edge counts twice across but once down, at the bottom, as the title bar is at
    // the top. The defaults give 800 + 0 + 14 = 814 by 600 + 30 + 0 + 7 = 637.
    m.outer = {x, y, length(std::int64_t{inner_width} + 2 * side + b.left + b.right),
               length(std::int64_t{inner_height} + title + side + b.top + b.bottom)};
    m.inner_width = inner_width;
    m.inner_height = inner_height;
    m.borders = b;
    return m;
  }
  plim::Result<void> window_set_inner_size(const std::string&, std::uint32_t w, std::uint32_t h) override {
    calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
    // Kept so that the measurement after the resize sees the new size.
    inner_width = w;
    inner_height = h;
    return {};
  }
  plim::Result<void> window_fullscreen_enter(const std::string& label) override {
    calls.push_back("fullscreen " + label);
    return {};
  }
  void window_fullscreen_leave(const std::string& label) override { calls.push_back("windowed " + label); }
  // Fails every time, so the command test can check that the shell's error text reaches the page
  // unchanged.
  plim::Result<void> window_drag(const std::string&) override { return plim::failure("the drag could not watch the window"); }
  plim::Result<void> window_set_outer_position(const std::string&, std::int32_t at_x, std::int32_t at_y) override {
    calls.push_back("move " + std::to_string(at_x) + "," + std::to_string(at_y));
    x = at_x;
    y = at_y;
    return {};
  }
};

TEST(WindowFrameSet, the_visible_frame_lands_where_asked_and_reads_back) {
  FakeWindow window;
  ASSERT_TRUE(set_window_frame(window, "window-1", {100, 50, 1024, 768}));
  // The visible height starts at 637 - 7 = 630 around an inner 600, so 30 comes off 768 and leaves
  // 738. The left border of 7 turns x 100 into 93, and the top border of 0 leaves y at 50.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"size 1024x738", "move 93,50"}))
      << "size first, less the title bar; then the outer corner, off by the left border";
  EXPECT_EQ(*window_frame(window, "window-1"), (Frame{100, 50, 1024, 768}));
}

TEST(WindowFrameSet, the_position_comes_from_measurements_taken_after_the_resize) {
  FakeWindow window;
  window.borders_grow_with_size = true;
  ASSERT_TRUE(set_window_frame(window, "window-1", {0, 0, 1500, 900}));
  // The new inner width of 1500 makes the left border 12. The measurement from before the resize
  // still had 7 and would have given -7.
  EXPECT_EQ(window.calls.back(), "move -12,0");
  EXPECT_EQ(*window_frame(window, "window-1"), (Frame{0, 0, 1500, 900}));
}

TEST(WindowFrameSet, at_a_fractional_scale_lengths_round_half_away_from_zero) {
  FakeWindow window;
  window.scale = 1.25;
  // Without title bar and borders the inner, visible and outer rectangles are the same, so the log
  // shows the rounding alone.
  window.title = 0;
  window.borders = {};
  ASSERT_TRUE(set_window_frame(window, "window-1", {10, -10, 10.2, 10}));
  // 10.2 * 1.25 = 12.75 and 10 * 1.25 = 12.5 both give 13, and -12.5 gives -13.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"size 13x13", "move 13,-13"}));
}

TEST(WindowFrameSet, a_frame_narrower_than_the_frame_around_the_inside_sets_an_inner_size_of_zero) {
  FakeWindow window;
  window.side = 4;
  ASSERT_TRUE(set_window_frame(window, "window-1", {0, 0, 6, 20}));
  // The edges take 8 across, and the title bar with the bottom edge takes 34 down. A frame of 6 by
  // 20 is smaller than both, so each length is held at 0.
  EXPECT_EQ(window.calls.front(), "size 0x0");
  ASSERT_TRUE(set_window_frame(window, "window-1", {0, 0, 10, 40}));
  // Entries 0 and 1 are the first call's size and move. The surroundings still take 8 and 34
  // around an inner size of 0, so 10 by 40 leaves 2 by 6.
  EXPECT_EQ(window.calls[2], "size 2x6");
}

TEST(WindowFrameSet, a_window_the_shell_does_not_know_fails_with_the_shells_text) {
  FakeWindow window;
  EXPECT_EQ(set_window_frame(window, "window-9", {0, 0, 1, 1}).error(), "shell: the calling window is gone");
  EXPECT_EQ(window_frame(window, "window-9").error(), "shell: the calling window is gone");
  // The first measurement already fails, so no resize or move is asked for.
  EXPECT_TRUE(window.calls.empty());
}

TEST(WindowFrameCommands, answer_the_page_in_css_pixels_and_act_on_the_calling_window) {
  App app;
  FakeWindow window;
  window.scale = 2;
  app.shell = &window;
  BlockingPool pool;
  CommandTable table{window_frame_commands()};
  Dispatcher dispatcher{table, app, pool};
  // Runs one command and returns its answer's body. The reply writes to a local through a
  // reference, so this suits commands that answer before invoke returns.
  const auto call = [&](const std::string& name, const std::string& args, const std::string& label = "window-1") {
    Answer got;
    EXPECT_TRUE(dispatcher.invoke({name, args, label, [&](Answer a) { got = std::move(a); }}));
    return got.body;
  };
  // The outer 814 by 637 less its borders is 800 by 630 at x 7, and scale 2 halves each number.
  EXPECT_EQ(call("window_frame", "{}"), R"({"x":3.5,"y":0.0,"width":400.0,"height":315.0})");
  // A command without a value answers the page with null.
  EXPECT_EQ(call("window_frame_set", R"({"frame":[10,20,300,200]})"), "null");
  EXPECT_EQ(call("window_frame", "{}"), R"({"x":10.0,"y":20.0,"width":300.0,"height":200.0})");
  EXPECT_EQ(call("window_frame_set", R"({"frame":{"x":1}})"),
            "command window_frame_set: the argument frame has no field y");
  // This label passes the dispatcher and is turned down by the shell, so the text is the shell's
  // own.
  EXPECT_EQ(call("window_frame", "{}", "window-2"), "shell: the calling window is gone");
  EXPECT_EQ(call("window_drag", "{}"), "the drag could not watch the window");
  // Drops the size and move entries from the frame set above, leaving just the fullscreen requests
  // to compare.
  window.calls.clear();
  EXPECT_EQ(call("window_fullscreen_enter", "{}"), "null");
  EXPECT_EQ(call("window_fullscreen_leave", "{}"), "null");
  EXPECT_EQ(window.calls, (std::vector<std::string>{"fullscreen window-1", "windowed window-1"}));
  // An empty label is refused with the command's name in the text, unlike the unknown label above.
  EXPECT_EQ(call("window_frame", "{}", ""), "command window_frame: the calling web view has no window");
}

TEST(WindowDrag, follows_the_cursor_from_where_the_drag_began_and_keeps_its_positions_when_it_ends) {
  window_drag::begin(500, 400, 100, 80);
  const WindowDrag drag = window_drag::copy();
  EXPECT_TRUE(drag.active);
  // The cursor went 30 right and 10 up, so the window goes from 100, 80 to 130, 70.
  EXPECT_EQ(drag_position(drag, 530, 390), (DragPosition{130, 70}));
  EXPECT_EQ(drag_position(drag, 500, 400), (DragPosition{100, 80}));
  // Ending clears the active flag alone, so the start positions can still be read below.
  window_drag::end();
  const WindowDrag ended = window_drag::copy();
  EXPECT_FALSE(ended.active);
  EXPECT_EQ(ended.cursor_x, 500);
  EXPECT_EQ(ended.left, 100);
  // The cursor crosses the whole 32-bit range with the window already at the right limit. The sum
  // needs more than 32 bits and must stop at the maximum instead of wrapping.
  const WindowDrag far{true, std::numeric_limits<std::int32_t>::min(), 0, std::numeric_limits<std::int32_t>::max(), 0};
  EXPECT_EQ(drag_position(far, std::numeric_limits<std::int32_t>::max(), 0).left,
            std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace desktop
