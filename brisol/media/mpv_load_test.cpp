// The short-lived jobs against the stand-in library: what each failure
// answers and that no handle outlives its job.
#include "brisol/media/mpv_load.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "brisol/media/mpv_probe.h"
#include "brisol/media/mpv_text.h"
#include "brisol/media/mpv_versions.h"
#include "brisol/media/testing/fake_mpv.h"

namespace brisol {
namespace {

using namespace std::chrono_literals;
using testing::fake_api;
using testing::fake_mpv;
using testing::FakeEvent;

// "name=value" of one of the options every handle is given to keep a file
// local; the demuxers' list is long and is kept in one place.
std::string local_option(std::string_view name) {
  for (const auto& [n, v] : local_only_options()) {
    if (n == name) return n + "=" + v;
  }
  // A name that is not among the options comes back with a value no option has, so a renamed or
  // dropped option fails the comparison that uses it: "x" gives "x=?".
  return std::string(name) + "=?";
}

struct Jobs : ::testing::Test {
  void SetUp() override { fake_mpv().reset(); }
  void TearDown() override {
    while (detached_destroys_running() > 0) std::this_thread::sleep_for(5ms);
  }
};

TEST_F(Jobs, a_probe_reads_its_three_properties_after_the_file_loaded) {
  auto& f = fake_mpv();
  // The idle event is neither the one waited for nor an end of file, so load_and_wait passes over
  // it and goes on waiting for the loaded event.
  f.events = {{MPV_EVENT_START_FILE}, {MPV_EVENT_IDLE}, {MPV_EVENT_FILE_LOADED}};
  f.properties = {{"duration", "4.000000"}, {"file-format", "mov,mp4"}, {"track-list", "[]"}};
  const Probe probe = mpv_probe(fake_api(), "/films/a.mp4", 10).value();
  EXPECT_EQ(probe.duration, "4.000000");
  EXPECT_EQ(probe.format, "mov,mp4");
  EXPECT_EQ(probe.tracks, "[]");
  // The whole record is compared, so the order counts too: base, quiet and local-only options,
  // then the probe's own track-auto-selection, all before initialize. The properties are read only
  // once the load has come through, and the destruction comes last.
  const std::vector<std::string> want{
      "create 1",
      "option 1 demuxer=lavf",
      "option 1 access-references=no",
      "option 1 ordered-chapters=no",
      "option 1 autoload-files=no",
      "option 1 resume-playback=no",
      "option 1 config=no",
      "option 1 load-scripts=no",
      "option 1 osc=no",
      "option 1 load-stats-overlay=no",
      "option 1 load-osd-console=no",
      "option 1 load-auto-profiles=no",
      "option 1 input-default-bindings=no",
      "option 1 input-vo-keyboard=no",
      "option 1 osd-level=0",
      "option 1 sub-auto=no",
      "option 1 cover-art-auto=no",
      "option 1 audio-display=no",
      "option 1 ytdl=no",
      "option 1 " + local_option("demuxer-lavf-o"),
      "option 1 stream-lavf-o=protocol_whitelist=file",
      "option 1 track-auto-selection=no",
      "initialize 1",
      "command 1 loadfile /films/a.mp4",
      "read 1 duration",
      "read 1 file-format",
      "read 1 track-list",
      "destroy 1",
  };
  EXPECT_EQ(f.calls_now(), want);
}

// Only the format is scripted here. A missing duration or track list leaves its field empty and
// does not fail the probe.
TEST_F(Jobs, a_property_the_library_does_not_answer_is_the_empty_text) {
  fake_mpv().events = {{MPV_EVENT_START_FILE}, {MPV_EVENT_FILE_LOADED}};
  fake_mpv().properties = {{"file-format", "hls"}};
  const Probe probe = mpv_probe(fake_api(), "live.m3u8", 10).value();
  EXPECT_EQ(probe.duration, "");
  EXPECT_EQ(probe.format, "hls");
  EXPECT_EQ(probe.tracks, "");
}

// Only an end with the error reason carries the library's error text; the other reasons share one
// fixed sentence. The start event satisfies the first wait, so the end arrives during the second.
TEST_F(Jobs, the_end_of_the_file_while_loading_fails_by_its_reason) {
  struct Case {
    FakeEvent end;
    std::string failure;
  };
  const Case cases[] = {
      {{MPV_EVENT_END_FILE, MPV_END_FILE_REASON_ERROR, MPV_ERROR_LOADING_FAILED},
       "the media library could not open it: loading failed"},
      {{MPV_EVENT_END_FILE, MPV_END_FILE_REASON_ERROR, MPV_ERROR_UNKNOWN_FORMAT},
       "the media library could not open it: unrecognized file format"},
      {{MPV_EVENT_END_FILE, MPV_END_FILE_REASON_EOF, 0}, "the file ended before it answered"},
      {{MPV_EVENT_END_FILE, MPV_END_FILE_REASON_STOP, 0}, "the file ended before it answered"},
  };
  for (const Case& c : cases) {
    SetUp();
    fake_mpv().events = {{MPV_EVENT_START_FILE}, c.end};
    EXPECT_EQ(mpv_probe(fake_api(), "a.mp4", 10).error(), c.failure);
    EXPECT_EQ(fake_mpv().calls_now().back(), "destroy 1");
    EXPECT_EQ(fake_mpv().live_now(), 0u);
  }
}

// The cases follow the order of the work: create, a base option, two local-only options,
// initialize, then the loadfile command. The last one fails after mpv_make has handed the handle
// over, so there it is give_up that destroys it.
TEST_F(Jobs, making_the_handle_fails_with_the_library_words_and_destroys_it) {
  struct Case {
    std::function<void(testing::FakeMpv&)> script;
    std::string failure;
  };
  // In the demuxer case substr(15) cuts off "demuxer-lavf-o=", which is 15 characters long, and
  // leaves the bare value that the message quotes.
  const Case cases[] = {
      {[](auto& f) { f.create_fails = true; }, "mpv_create answered null"},
      {[](auto& f) { f.option_results["ordered-chapters=no"] = MPV_ERROR_OPTION_NOT_FOUND; },
       R"(mpv_set_option_string "ordered-chapters"="no": option not found)"},
      // Without it a file's bytes could take the handle to the network.
      {[](auto& f) { f.option_results[local_option("stream-lavf-o")] = MPV_ERROR_OPTION_NOT_FOUND; },
       R"(mpv_set_option_string "stream-lavf-o"="protocol_whitelist=file": option not found)"},
      // Without it a file's bytes could have the handle open other files.
      {[](auto& f) { f.option_results[local_option("demuxer-lavf-o")] = MPV_ERROR_OPTION_NOT_FOUND; },
       "mpv_set_option_string \"demuxer-lavf-o\"=" + quoted_text(local_option("demuxer-lavf-o").substr(15)) +
           ": option not found"},
      {[](auto& f) { f.initialize_result = MPV_ERROR_INVALID_PARAMETER; },
       "mpv_initialize: invalid parameter"},
      {[](auto& f) { f.command_result = [](auto&) { return static_cast<int>(MPV_ERROR_COMMAND); }; },
       "loadfile: error running command"},
  };
  for (const Case& c : cases) {
    SetUp();
    c.script(fake_mpv());
    EXPECT_EQ(mpv_probe(fake_api(), "a.mp4", 10).error(), c.failure);
    // The live count is checked instead of a last destroy call, because a failed create leaves no
    // handle to destroy.
    EXPECT_EQ(fake_mpv().live_now(), 0u) << c.failure;
  }
}

// A library without one of the options that only spare work (an older or
// newer one may name them otherwise) still probes; the others stay required.
TEST_F(Jobs, a_refused_quiet_option_is_passed_over_and_the_probe_goes_on) {
  auto& f = fake_mpv();
  for (const auto& [name, value] : quiet_options())
    f.option_results[name + "=" + value] = MPV_ERROR_OPTION_NOT_FOUND;
  f.events = {{MPV_EVENT_START_FILE}, {MPV_EVENT_FILE_LOADED}};
  f.properties = {{"duration", "4.000000"}};
  const auto probe = mpv_probe(fake_api(), "a.mp4", 10);
  ASSERT_TRUE(probe) << probe.error();
  EXPECT_EQ(probe->duration, "4.000000");
  const auto calls = f.calls_now();
  // This option is set after all the others, so finding it shows that the refusals did not cut the
  // loop short.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "option 1 track-auto-selection=no"), calls.end());
  EXPECT_EQ(calls.back(), "destroy 1");

  SetUp();
  // An extra option counts as required, since mpv_make excuses only pairs from the quiet list.
  fake_mpv().option_results["track-auto-selection=no"] = MPV_ERROR_OPTION_NOT_FOUND;
  EXPECT_EQ(mpv_probe(fake_api(), "a.mp4", 10).error(),
            R"(mpv_set_option_string "track-auto-selection"="no": option not found)");
  EXPECT_EQ(fake_mpv().live_now(), 0u);
}

TEST_F(Jobs, a_path_with_a_null_byte_fails_after_the_handle_is_made_and_destroys_it) {
  // The length of 6 keeps the bytes after the null; without it the string would end at "a" and the
  // path would be a valid one.
  EXPECT_EQ(mpv_probe(fake_api(), std::string("a\0.mp4", 6), 10).error(),
            R"(a string with a null byte in it: "a\0.mp4")");
  EXPECT_EQ(fake_mpv().live_now(), 0u);
}

TEST_F(Jobs, an_option_with_a_null_byte_fails_before_the_library_is_asked) {
  // mpv_make turns every name and value into a C string before it calls create, so the record
  // stays empty.
  EXPECT_EQ(mpv_make(fake_api(), {{"start", std::string("1\0", 2)}}).error(),
            R"(a string with a null byte in it: "1\0")");
  EXPECT_TRUE(fake_mpv().calls_now().empty());
}

TEST_F(Jobs, a_passed_deadline_answers_at_once_and_destroys_the_handle_on_its_own_thread) {
  // With no loaded event to come, the second wait can end only by the deadline.
  fake_mpv().events = {{MPV_EVENT_START_FILE}};
  fake_mpv().hold("destroy");  // a library stuck in its source: the handle goes once the test lets it
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(mpv_probe(fake_api(), "stuck", 0.25).error(), "no answer within 0.25 seconds");
  EXPECT_GE(std::chrono::steady_clock::now() - began, 250ms);
  // The answer came back while the destruction was still held.
  EXPECT_FALSE(fake_mpv().hold_ran_out_now()) << "the answer waited for the destruction";
  // give_up raises the count on the caller's thread before it starts the other one, so it is 1
  // here even if that thread has not run yet.
  EXPECT_EQ(detached_destroys_running(), 1);
  EXPECT_EQ(fake_mpv().live_now(), 1u);
  fake_mpv().open_hold();
  while (detached_destroys_running() > 0) std::this_thread::sleep_for(5ms);
  // The count drops after the destruction, so the handle is sure to be gone once the loop ends.
  EXPECT_EQ(fake_mpv().live_now(), 0u);
}

TEST_F(Jobs, the_versions_come_from_a_bare_handle) {
  fake_mpv().properties = {{"mpv-version", "mpv 0.35.1"}, {"ffmpeg-version", "5.1.9"}};
  const Versions v = mpv_versions(fake_api()).value();
  EXPECT_EQ(v.mpv, "mpv 0.35.1");
  EXPECT_EQ(v.api, "2.5");
  EXPECT_EQ(v.ffmpeg, "5.1.9");
  // No option is set on this handle, and the interface version shows no read because it is not a
  // property.
  const std::vector<std::string> want{"create 1", "initialize 1", "read 1 mpv-version",
                                      "read 1 ffmpeg-version", "destroy 1"};
  EXPECT_EQ(fake_mpv().calls_now(), want);
  SetUp();
  fake_mpv().initialize_result = MPV_ERROR_INVALID_PARAMETER;
  EXPECT_EQ(mpv_versions(fake_api()).error(), "mpv_initialize: invalid parameter");
  EXPECT_EQ(fake_mpv().live_now(), 0u);
}

// The lower half is written as a plain decimal number without padding: 65536 + 109 gives "1.109",
// and an empty lower half still gives ".0".
TEST(ApiVersionText, is_the_upper_and_lower_halves) {
  EXPECT_EQ(api_version_text((2ul << 16) | 5), "2.5");
  EXPECT_EQ(api_version_text(2ul << 16), "2.0");
  EXPECT_EQ(api_version_text((1ul << 16) | 109), "1.109");
}

}  // namespace
}  // namespace brisol
