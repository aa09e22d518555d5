// scout_tip on a real file of each movie container: what the page's command
// answers, member for member, before its reading, and how many reads it took.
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

// The path starts at VAMU_SOURCE_DIR, which the build has to define, so the test finds its files
// from whatever working directory it is run in.
const fs::path movies = fs::path(VAMU_SOURCE_DIR) / "tarvo/scout/fixtures/movies";

// The command is reached through the real table and dispatcher, and the answer is compared as
// text. The order of the members, the way numbers are written and the leaving out of members that
// do not apply are therefore all part of what is checked.
TEST(ScoutTipMovies, answers_format_kind_raster_aspect_orientation_seconds_and_dates) {
  App app;
  BlockingPool pool;
  CommandTable table{all_command_rows()};
  // Declared after the table, app and pool it is given, so it is destroyed before them.
  Dispatcher dispatcher{table, app, pool};
  struct Case {
    const char* name;
    // The answer up to the comma before "reading", so the outer object's closing brace is not in
    // it.
    const char* before_reading;
    int reads;
  };
  // In turned-90.mp4 "taken" repeats the stamp of "created" and says so in "from". In
  // pixel-aspect.mp4 and movie.mkv an aspect of 85 by 48 stands beside a raster of 64 by 48; the
  // other cases expect no aspect member.
  const Case cases[] = {
      {"turned-90.mp4",
       R"({"format":"mp4","kind":"video","binary":true,"raster":{"width":48,"height":64},)"
       R"("orientation":6,"seconds":0.48,"dates":{"modified":{"stamp":1577934245000.0,)"
       R"("offset":0,"zoned":true},"created":{"stamp":1577934245000.0,"offset":0,)"
       R"("zoned":true}},"taken":{"stamp":1577934245000.0,"offset":0,"zoned":true,)"
       R"("from":"Created","zone":"Rule"})",
       1},
      {"pixel-aspect.mp4",
       R"({"format":"mp4","kind":"video","binary":true,"raster":{"width":64,"height":48},)"
       R"("aspect":{"width":85,"height":48},"seconds":0.48)",
       1},
      {"apple-keys-ffmpeg.mov",
       R"({"format":"mov","kind":"video","binary":true,"raster":{"width":64,"height":48},)"
       R"("seconds":0.48,"dates":{"apple":{"stamp":1557663825000.0,"offset":120,)"
       R"("zoned":true}},"taken":{"stamp":1557663825000.0,"offset":120,"zoned":true,)"
       R"("from":"Apple","zone":"Stated"},"place":{"latitude":37.7749,"longitude":-122.4194,)"
       R"("known":true})",
       1},
      {"index-at-the-end.mov",
       R"({"format":"mov","kind":"video","binary":true,"raster":{"width":64,"height":48},)"
       R"("seconds":0.48)",
       2},
      {"sound.m4a",
       R"({"format":"m4a","kind":"audio","binary":true,"seconds":0.5)",
       1},
      {"movie.3gp",
       R"({"format":"3gp","kind":"video","binary":true,"raster":{"width":64,"height":48},)"
       R"("seconds":0.48)",
       1},
      {"movie.mkv",
       R"({"format":"matroska","kind":"video","binary":true,"raster":{"width":64,)"
       R"("height":48},"aspect":{"width":85,"height":48},"seconds":0.48,)"
       R"("dates":{"created":{"stamp":1577934245000.0,"offset":0,"zoned":true}},)"
       R"("taken":{"stamp":1577934245000.0,"offset":0,"zoned":true,"from":"Created",)"
       R"("zone":"Rule"})",
       1},
      {"movie.webm",
       R"({"format":"webm","kind":"video","binary":true,"raster":{"width":64,"height":48},)"
       R"("seconds":0.48,"dates":{"created":{"stamp":1577934245000.0,"offset":0,)"
       R"("zoned":true}},"taken":{"stamp":1577934245000.0,"offset":0,"zoned":true,)"
       R"("from":"Created","zone":"Rule"})",
       1},
      {"movie.flv",
       R"({"format":"flv","kind":"video","binary":true,"raster":{"width":64,"height":48},)"
       R"("seconds":0.48)",
       1},
      {"end-timestamp.flv",
       R"({"format":"flv","kind":"audio","binary":true,"seconds":0.998)",
       2},
  };
  for (const Case& c : cases) {
    // A promise can be fulfilled once, so each case makes its own.
    std::promise<Answer> answered;
    auto future = answered.get_future();
    const std::string args = nlohmann::json{{"path", (movies / c.name).string()}}.dump();
    ASSERT_TRUE(dispatcher.invoke(
        {"scout_tip", args, "window-1", [&](Answer a) { answered.set_value(std::move(a)); }}));
    // The limit makes a lost answer fail the test where get() would wait without end.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready) << c.name;
    const Answer a = future.get();
    EXPECT_EQ(a.kind, Answer::Kind::Json) << c.name;
    // If the answer has no "reading", find gives npos and the whole body is compared, so a failure
    // shows all of it.
    const std::string before = a.body.substr(0, a.body.find(R"(,"reading":)"));
    EXPECT_EQ(before, c.before_reading) << c.name;
    // The closing comma ends the number: an expected 1 cannot match a count of 12.
    const std::string reading = R"("reading":{"parsed":true,"reads":)" + std::to_string(c.reads) + ",";
    EXPECT_NE(a.body.find(reading), std::string::npos) << a.body;
  }
}

}  // namespace
}  // namespace desktop
