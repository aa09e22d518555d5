// The video surface commands through the dispatcher, with a shell that
// records what it was asked.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "desktop/core/commands/command_modules.h"
#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/dispatch/dispatcher.h"
#include "desktop/core/state/app.h"
#include "desktop/core/windows/shell.h"

namespace desktop {
namespace {

// Stands in for the windows: it writes down each video call as one line of text, in order, and
// ignores the rest of the interface.
struct SurfaceShell : Shell {
  std::vector<std::string> asked;
  void emit(const std::string&, std::string_view, std::string) override {}
  void forget_video_surface(const std::string&) override {}
  void exit(int) override {}
  plim::Result<std::string> video_make(const std::string& label, VideoRect r) override {
    asked.push_back(fmt::format("make {} {},{} {}x{}", label, r.x, r.y, r.width, r.height));
    // Width 13 is the agreed signal for a failure. The call is noted before this check, so a
    // failed make still appears in the list.
    if (r.width == 13) return plim::failure("BadAlloc (insufficient resources for operation)");
    return std::string("4194305");
  }
  plim::Result<void> video_place(const std::string& label, VideoRect r) override {
    asked.push_back(fmt::format("place {} {},{} {}x{}", label, r.x, r.y, r.width, r.height));
    return {};
  }
  plim::Result<void> video_drop(const std::string& label) override {
    asked.push_back("drop " + label);
    return {};
  }
};

// The shell is only built here, not attached. app.shell stays null until a test sets it, which the
// last test depends on.
struct VideoSurfaceCommands : ::testing::Test {
  App app;
  BlockingPool pool;
  CommandTable table{all_command_rows()};
  Dispatcher dispatcher{table, app, pool};
  SurfaceShell shell;

  // There is no waiting, because these commands answer inside invoke. If one were to answer later,
  // the body would still be "(no answer)" when it is compared.
  std::string call(const std::string& name, const std::string& args, const std::string& window = "window-1") {
    std::string body = "(no answer)";
    EXPECT_TRUE(dispatcher.invoke({name, args, window, [&](Answer a) { body = a.body; }}));
    return body;
  }
};

// A negative y and a size of zero must reach the shell unchanged, and "window-2" must come from
// the call and not from the arguments. The handle is text, so its JSON answer carries quotes; the
// failure comes back as bare text.
TEST_F(VideoSurfaceCommands, hand_the_calling_window_and_its_rectangle_to_the_shell) {
  app.shell = &shell;
  EXPECT_EQ(call("window_video_make", R"({"x":0,"y":-4,"width":1,"height":1})"), R"("4194305")");
  EXPECT_EQ(call("window_video_place", R"({"x":10,"y":20,"width":0,"height":0})", "window-2"), "null");
  EXPECT_EQ(call("window_video_drop", "{}"), "null");
  EXPECT_EQ(call("window_video_make", R"({"x":0,"y":0,"width":13,"height":1})"),
            "BadAlloc (insufficient resources for operation)");
  const std::vector<std::string> want{"make window-1 0,-4 1x1", "place window-2 10,20 0x0", "drop window-1",
                                      "make window-1 0,0 13x1"};
  EXPECT_EQ(shell.asked, want);
}

// One case each for a missing number, a fraction and a call without a window. The shell is
// attached, so the empty list proves that the refusal came first.
TEST_F(VideoSurfaceCommands, check_their_arguments_before_the_shell_hears_of_them) {
  app.shell = &shell;
  EXPECT_EQ(call("window_video_make", R"({"x":0,"y":0,"width":1})"),
            "command window_video_make: the argument height is missing");
  EXPECT_EQ(call("window_video_place", R"({"x":0,"y":0,"width":1.5,"height":1})"),
            "command window_video_place: the argument width must be a signed 32-bit whole number, not 1.5");
  EXPECT_EQ(call("window_video_drop", "{}", ""),
            "command window_video_drop: the calling web view has no window");
  EXPECT_TRUE(shell.asked.empty());
}

// Leaves app.shell null. Only make has a result to give, so only make fails.
TEST_F(VideoSurfaceCommands, without_a_shell_place_and_drop_do_nothing_and_make_says_why) {
  EXPECT_EQ(call("window_video_make", R"({"x":0,"y":0,"width":1,"height":1})"),
            "window: there is no window to put a video in");
  EXPECT_EQ(call("window_video_place", R"({"x":0,"y":0,"width":1,"height":1})"), "null");
  EXPECT_EQ(call("window_video_drop", "{}"), "null");
}

}  // namespace
}  // namespace desktop
