// The short-lived media jobs from the real page: the probe, one frame as the
// raw reply the page paints, the versions, and their failures as texts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "desktop/core/e2e/harness.h"

namespace e2e {
namespace {

std::string media_clip(const char* name) {
  const std::string folder = std::string(VAMU_BINARY_DIR) + "/fixtures/media";
  const std::string make_clips = std::string(VAMU_SOURCE_DIR) + "/brisol/media/testing/make_clips " + folder;
  EXPECT_EQ(std::system(make_clips.c_str()), 0);
  return folder + "/" + name;
}

TEST(MediaJobs, probe_frame_and_versions_answer_the_page) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs ffmpeg (tools/install-deps)";
  Desktop desktop;
  Session page(desktop, {});
  if (!page.ready()) GTEST_SKIP() << page.why_not();
  const std::string clip = media_clip("clip.mp4");

  const auto probe = page.invoke("media_probe", {{"path", clip}, {"seconds", 10}});
  ASSERT_EQ(probe["ok"], true) << probe.dump();
  EXPECT_NEAR(std::stod(probe["value"]["duration"].get<std::string>()), 3.0, 0.1);
  EXPECT_NE(probe["value"]["format"].get<std::string>().find("mp4"), std::string::npos);
  const auto tracks = nlohmann::json::parse(probe["value"]["tracks"].get<std::string>());
  ASSERT_EQ(tracks.size(), 2u) << tracks.dump();
  EXPECT_EQ(tracks[0]["type"], "video");
  EXPECT_EQ(tracks[0]["demux-w"], 160);
  // The members in the order the page reads them.
  EXPECT_EQ(page.script("const p = await window.vamu.invoke('media_probe', {path: " + nlohmann::json(clip).dump() +
                        ", seconds: 10}); return Object.keys(p)"),
            nlohmann::json::parse(R"(["duration","format","tracks"])"));

  // The frame as the page gets it: width and height, then opaque RGBA rows.
  const auto frame = page.script(
      "const b = await window.vamu.invoke('media_frame', {path: " + nlohmann::json(clip).dump() +
      ", at: 1.5, seconds: 10}); const v = new DataView(b); let opaque = true;"
      "for (let i = 8 + 3; i < b.byteLength; i += 4) if (v.getUint8(i) !== 255) opaque = false;"
      "return [b instanceof ArrayBuffer, v.getUint32(0, true), v.getUint32(4, true), b.byteLength, opaque]");
  EXPECT_EQ(frame, nlohmann::json::parse("[true, 160, 120, 76808, true]"));

  const auto versions = page.invoke("media_version");
  ASSERT_EQ(versions["ok"], true) << versions.dump();
  EXPECT_TRUE(versions["value"]["mpv"].get<std::string>().starts_with("mpv ")) << versions.dump();
  EXPECT_EQ(versions["value"]["api"].get<std::string>().find('.') != std::string::npos, true);
  EXPECT_FALSE(versions["value"]["ffmpeg"].get<std::string>().empty());

  EXPECT_EQ(page.invoke("media_probe", {{"path", clip + ".missing"}, {"seconds", 10}}),
            (nlohmann::json{{"ok", false}, {"error", "the media library could not open it: loading failed"}}));
  EXPECT_EQ(page.invoke("media_probe", {{"path", clip}, {"seconds", 0}}),
            (nlohmann::json{{"ok", false}, {"error", "expected a deadline in seconds above zero: 0"}}));
  EXPECT_EQ(page.invoke("media_frame", {{"path", clip}, {"at", -1}, {"seconds", 10}}),
            (nlohmann::json{{"ok", false}, {"error", "media_frame: expected a time in seconds, zero or more: -1"}}));
  EXPECT_EQ(page.invoke("media_read", {{"name", "pause"}}),
            (nlohmann::json{{"ok", false}, {"error", "this window has no player"}}));
}

// A clip of 3840 x 2160, made once under the build folder.
std::string clip_4k() {
  const std::string folder = std::string(VAMU_BINARY_DIR) + "/fixtures/media-4k";
  const std::string clip = folder + "/testsrc2-4k.mp4";
  if (std::filesystem::exists(clip)) return clip;
  std::filesystem::create_directories(folder);
  const std::string making = clip + ".making." + std::to_string(::getpid()) + ".mp4";
  const std::string command =
      "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=3840x2160:rate=25:duration=2 "
      "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" +
      making + "' && mv -f '" + making + "' '" + clip + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return clip;
}

// The resident bytes of a process, from its status.
double resident_mb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1000;
  }
  return 0;
}

// A 4K frame is 33 MB, and the media library decodes it on many threads:
// what they allocated went on living in the allocator's per-thread arenas,
// some 600 MB after four frames.
TEST(MediaJobs, the_core_gives_back_what_big_frames_took) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs ffmpeg (tools/install-deps)";
  const std::string big = clip_4k();
  const std::string small = media_clip("clip.mp4");
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  const auto report = page.invoke("memory_report");
  ASSERT_EQ(report["ok"], true) << report.dump();
  const auto core = report["value"]["processes"][0]["pid"].get<pid_t>();
  // The library is loaded by the first frame; its code is not what is weighed.
  ASSERT_EQ(page.invoke("media_frame", {{"path", small}, {"at", 1}, {"seconds", 60}})["ok"], true);
  const double before = resident_mb(core);
  for (int i = 0; i < 4; ++i) {
    const auto frame = page.invoke("media_frame", {{"path", big}, {"at", 1}, {"seconds", 60}});
    ASSERT_EQ(frame["ok"], true) << frame.dump();
    ASSERT_EQ(frame["value"]["bytes"], 8 + 3840 * 2160 * 4);
  }
  double now = 0;
  EXPECT_TRUE(eventually(
      [&] {
        now = resident_mb(core);
        return now < before + 150;
      },
      20s))
      << "the core went from " << before << " MB to " << now << " MB after four 4K frames";
}

}  // namespace
}  // namespace e2e
