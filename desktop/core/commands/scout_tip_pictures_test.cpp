// scout_tip on a real picture of each still format: what the page's command
// answers, member for member, before its reading.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>

#include "desktop/core/commands/command_modules.h"
#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/dispatch/command_table.h"
#include "desktop/core/dispatch/dispatcher.h"
#include "desktop/core/state/app.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;

// Built from VAMU_SOURCE_DIR, so the working directory of the test run does not matter.
const fs::path stills = fs::path(VAMU_SOURCE_DIR) / "tarvo/scout/fixtures/stills";

// Compares the text of the answer and not parsed JSON, so a member that moves, appears or is
// written with other digits fails the case.
TEST(ScoutTipPictures, answers_format_raster_orientation_animation_dates_taken_and_place) {
  App app;
  BlockingPool pool;
  CommandTable table{all_command_rows()};
  Dispatcher dispatcher{table, app, pool};
  struct Case {
    const char* name;
    // Stops before the comma that leads to "reading", which is why the outer object is left open
    // here.
    const char* before_reading;
  };
  // turned-6-zoned-gps.jpg carries four dates, and "taken" has to repeat the original one: stamp
  // 1709640429123.0, offset 120. exif-turned-6.png expects no orientation and a raster of 64 by
  // 48, while the turned JPEG expects orientation 6 and 48 by 64. prologue.svg answers "text" in
  // place of "binary" and has no raster.
  const Case cases[] = {
      {"turned-6-zoned-gps.jpg",
       R"({"format":"jpeg","kind":"image","binary":true,"raster":{"width":48,"height":64},"orientation":6,)"
       R"("dates":{"original":{"stamp":1709640429123.0,"offset":120,"zoned":true},)"
       R"("digitized":{"stamp":1709660230500.0,"offset":-210,"zoned":true},)"
       R"("modified":{"stamp":1709712000000.0,"offset":60,"zoned":true},)"
       R"("gps":{"stamp":1709640429000.0,"offset":0,"zoned":true}},)"
       R"("taken":{"stamp":1709640429123.0,"offset":120,"zoned":true,"from":"Original","zone":"Stated"},)"
       R"("place":{"latitude":-33.865,"longitude":151.2094,"known":true})"},
      {"exif-turned-6.png",
       R"({"format":"png","kind":"image","binary":true,"raster":{"width":64,"height":48},)"
       R"("dates":{"original":{"stamp":1709627829500.0,"offset":330,"zoned":true}},)"
       R"("taken":{"stamp":1709627829500.0,"offset":330,"zoned":true,"from":"Original","zone":"Stated"})"},
      {"animated.gif",
       R"({"format":"gif","kind":"image","binary":true,"raster":{"width":64,"height":48},"animated":true)"},
      {"top-down.bmp", R"({"format":"bmp","kind":"image","binary":true,"raster":{"width":16,"height":12})"},
      {"turned-5-dated.tif",
       R"({"format":"tiff","kind":"image","binary":true,"raster":{"width":12,"height":16},"orientation":5,)"
       R"("dates":{"original":{"stamp":1577963045250.0,"offset":-480,"zoned":true}},)"
       R"("taken":{"stamp":1577963045250.0,"offset":-480,"zoned":true,"from":"Original","zone":"Stated"},)"
       R"("place":{"latitude":10.5,"longitude":20.25,"known":true})"},
      {"plain.psd", R"({"format":"psd","kind":"image","binary":true,"raster":{"width":16,"height":12})"},
      {"animated.webp",
       R"({"format":"webp","kind":"image","binary":true,"raster":{"width":64,"height":48},"animated":true)"},
      {"prologue.svg", R"({"format":"svg","kind":"image","text":true)"},
  };
  for (const Case& c : cases) {
    // Made anew for each case, since a second set_value on the same promise would throw.
    std::promise<Answer> answered;
    auto future = answered.get_future();
    const std::string args = nlohmann::json{{"path", (stills / c.name).string()}}.dump();
    ASSERT_TRUE(dispatcher.invoke(
        {"scout_tip", args, "window-1", [&](Answer a) { answered.set_value(std::move(a)); }}));
    // ASSERT leaves the test here when no answer comes, before get() could block on it.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready) << c.name;
    const Answer a = future.get();
    EXPECT_EQ(a.kind, Answer::Kind::Json) << c.name;
    // Without a "reading" member the cut takes the whole body, and the comparison below fails with
    // the full text.
    const std::string before = a.body.substr(0, a.body.find(R"(,"reading":)"));
    EXPECT_EQ(before, c.before_reading) << c.name;
    // Every still here must be parsed in a single read, so the count is fixed and not a column of
    // the table. The comma after 1 keeps 10 or more from matching.
    EXPECT_NE(a.body.find(R"("reading":{"parsed":true,"reads":1,)"), std::string::npos) << a.body;
  }
}

}  // namespace
}  // namespace desktop
