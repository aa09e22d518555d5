// The short-lived media jobs from the real page: the probe, one frame as the
// raw reply the page paints, the versions, and their failures as texts.
#include <gtest/gtest.h>

#include <cstdlib>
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

}  // namespace
}  // namespace e2e
