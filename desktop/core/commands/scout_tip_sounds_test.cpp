// scout_tip on a real file of each audio format and of the ASF, AVI, MPEG and
// RealMedia containers: what the page's command answers before its reading,
// and how the reading went.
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

// Rooted at VAMU_SOURCE_DIR, so the files are found from any working directory.
const fs::path timed = fs::path(VAMU_SOURCE_DIR) / "tarvo/scout/fixtures/timed";

// Each answer is cut in two at "reading": the part before must match in full, the part after only
// in its first members. What follows those members may change without breaking a case.
TEST(ScoutTipSounds, answers_format_kind_raster_and_seconds) {
  App app;
  BlockingPool pool;
  CommandTable table{all_command_rows()};
  Dispatcher dispatcher{table, app, pool};
  struct Case {
    const char* name;
    // Ends where "reading" would follow, so it leaves the outer object open.
    const char* before_reading;
    // Begins with the comma that before_reading leaves out.
    const char* reading;  // its first members
  };
  // The format names the container and not the file's extension: long.opus and theora.ogv are both
  // "ogg" and differ in kind. tone.aac and piped.wav expect no seconds, and their readings say
  // why. The seconds are compared digit for digit, so 1.0639999999999996 fails if the arithmetic
  // behind it rounds differently, even by the last bit.
  const Case cases[] = {
      {"tone.au",
       R"({"format":"au","kind":"audio","binary":true,"seconds":1.0)",
       R"(,"reading":{"parsed":true,"reads":1,)"},
      {"lame-vbr.mp3",
       R"({"format":"mp3","kind":"audio","binary":true,"seconds":1.152)",
       R"(,"reading":{"parsed":true,"reads":1,)"},
      {"tone.aac",
       R"({"format":"aac","kind":"audio","binary":true)",
       R"(,"reading":{"details":"signature only","reads":1,)"},
      {"vorbis.ogg",
       R"({"format":"ogg","kind":"audio","binary":true,"seconds":1.0)",
       R"(,"reading":{"parsed":true,"reads":1,)"},
      {"long.opus",
       R"({"format":"ogg","kind":"audio","binary":true,"seconds":100.0)",
       R"(,"reading":{"parsed":true,"reads":2,)"},
      {"theora.ogv",
       R"({"format":"ogg","kind":"video","binary":true,"raster":{"width":64,"height":48},"seconds":1.0)",
       R"(,"reading":{"parsed":true,"reads":1,)"},
      {"tone.wav",
       R"({"format":"wav","kind":"audio","binary":true,"seconds":1.0)",
       R"(,"reading":{"parsed":true,"reads":1,)"},
      {"piped.wav",
       R"({"format":"wav","kind":"audio","binary":true)",
       R"(,"reading":{"parsed":true,"trouble":true,"details":"a data size the writer never filled in","reads":1,)"},
      {"tone.aifc",
       R"({"format":"aiff","kind":"audio","binary":true,"seconds":1.0)",
       R"(,"reading":{"parsed":true,"reads":1,)"},
      {"tone.flac",
       R"({"format":"flac","kind":"audio","binary":true,"seconds":1.0)",
       R"(,"reading":{"parsed":true,"reads":1,)"},
      {"film.wmv",
       R"({"format":"asf","kind":"video","binary":true,"raster":{"width":64,"height":48},)"
       R"("seconds":1.0639999999999996,"dates":{"created":{"stamp":1577934245000.0,"offset":0,"zoned":true}},)"
       R"("taken":{"stamp":1577934245000.0,"offset":0,"zoned":true,"from":"Created","zone":"Rule"})",
       R"(,"reading":{"parsed":true,"reads":1,)"},
      {"film.avi",
       R"({"format":"avi","kind":"video","binary":true,"raster":{"width":64,"height":48},"seconds":1.0)",
       R"(,"reading":{"parsed":true,"reads":1,)"},
      {"film.vob",
       R"({"format":"mpeg","kind":"video","binary":true,"raster":{"width":64,"height":48},)"
       R"("seconds":0.7800111111111111)",
       R"(,"reading":{"parsed":true,"reads":1,)"},
      {"long.mpg",
       R"({"format":"mpeg","kind":"video","binary":true,"raster":{"width":64,"height":48},)"
       R"("seconds":11.380011111111111)",
       R"(,"reading":{"parsed":true,"reads":2,)"},
      {"film.rm",
       R"({"format":"realmedia","kind":"video","binary":true,"raster":{"width":64,"height":48},)"
       R"("seconds":1.024)",
       R"(,"reading":{"parsed":true,"reads":1,)"},
  };
  for (const Case& c : cases) {
    // One promise for one answer: it cannot be set again for the next case.
    std::promise<Answer> answered;
    auto future = answered.get_future();
    const std::string args = nlohmann::json{{"path", (timed / c.name).string()}}.dump();
    ASSERT_TRUE(dispatcher.invoke(
        {"scout_tip", args, "window-1", [&](Answer a) { answered.set_value(std::move(a)); }}));
    // Bounds the wait, so that a command which never answers fails its case by name and does not
    // hang the run.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready) << c.name;
    const Answer a = future.get();
    EXPECT_EQ(a.kind, Answer::Kind::Json) << c.name;
    // The index of the comma itself, so the left part ends just before it and the right part
    // starts with it, as the table's two strings do.
    const std::size_t split = a.body.find(R"(,"reading":)");
    EXPECT_EQ(a.body.substr(0, split), c.before_reading) << c.name;
    // The length of the expected text decides how much is compared: for {"parsed":true,"reads":1,
    // with its leading ,"reading": that is 36 characters. The whole body is printed on failure,
    // since the cut piece alone may not explain it.
    EXPECT_EQ(a.body.substr(split, std::string_view(c.reading).size()), c.reading) << c.name << ": " << a.body;
  }
}

}  // namespace
}  // namespace desktop
