// The short-lived jobs against the real library, on clips made by
// testing/make_clips, with ffprobe and ffmpeg as the oracles.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "brisol/media/mpv_frame.h"
#include "brisol/media/mpv_load.h"
#include "brisol/media/mpv_probe.h"
#include "brisol/media/mpv_versions.h"

namespace fs = std::filesystem;

namespace brisol {
namespace {

using namespace std::chrono_literals;

std::string run_output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

const MpvApi& api() { return *real_mpv().value(); }

bool have(const char* tool) {
  return std::system(fmt::format("command -v {} >/dev/null 2>&1", tool).c_str()) == 0;
}

struct RealMpv : ::testing::Test {
  fs::path clips = fs::path(VAMU_BINARY_DIR) / "fixtures" / "media";

  void SetUp() override {
    if (!have("ffmpeg") || !have("ffprobe")) GTEST_SKIP() << "needs ffmpeg and ffprobe (tools/install-deps)";
    const std::string make = std::string(VAMU_SOURCE_DIR) + "/brisol/media/testing/make_clips";
    ASSERT_EQ(std::system((make + " " + clips.string()).c_str()), 0);
    // Loading the library's two hundred shared objects takes seconds on a
    // busy machine; done here, it stays out of what the tests time.
    auto library = real_mpv();
    ASSERT_TRUE(library) << library.error();
  }
  void TearDown() override {
    while (detached_destroys_running() > 0) std::this_thread::sleep_for(10ms);
  }
  std::string clip(const char* name) { return (clips / name).string(); }

  static std::string ffprobe_duration(const std::string& path) {
    return run_output("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "'");
  }
  static std::string ffmpeg_frame(const std::string& path, const char* at) {
    return run_output(fmt::format(
        "ffmpeg -nostdin -v error -ss {} -i '{}' -frames:v 1 -pix_fmt rgba -f rawvideo -", at, path));
  }
};

// Mean absolute difference per byte between two RGBA pictures of one size.
double mean_difference(std::string_view a, std::string_view b) {
  double total = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    total += std::abs(static_cast<int>(static_cast<unsigned char>(a[i])) - static_cast<unsigned char>(b[i]));
  }
  return total / static_cast<double>(a.size());
}

TEST_F(RealMpv, probes_running_time_format_and_tracks_as_ffprobe_sees_them) {
  struct Case {
    const char* name;
    std::vector<std::string> track_types;
  };
  const Case cases[] = {{"clip.mp4", {"video", "audio"}}, {"tone.m4a", {"audio"}}};
  for (const Case& c : cases) {
    const Probe probe = mpv_probe(api(), clip(c.name), 10).value();
    EXPECT_NEAR(std::stod(probe.duration), std::stod(ffprobe_duration(clip(c.name))), 0.05) << c.name;
    EXPECT_NE(probe.format.find("mp4"), std::string::npos) << probe.format;
    const auto tracks = nlohmann::json::parse(probe.tracks);
    std::vector<std::string> types;
    for (const auto& t : tracks) types.push_back(t.at("type").get<std::string>());
    EXPECT_EQ(types, c.track_types) << c.name;
    if (types.front() == "video") {
      EXPECT_EQ(tracks[0].at("demux-w"), 160);
      EXPECT_EQ(tracks[0].at("demux-h"), 120);
    }
  }
}

// The quiet options are passed over when refused, so a name the library
// does not know would go unnoticed but for this.
TEST_F(RealMpv, knows_every_quiet_option) {
  mpv_handle* handle = api().create();
  ASSERT_NE(handle, nullptr);
  for (const auto& [name, value] : quiet_options()) {
    const int result = api().set_option_string(handle, name.c_str(), value.c_str());
    EXPECT_GE(result, 0) << name << "=" << value << ": " << api().error_string(result);
  }
  api().terminate_destroy(handle);
}

TEST_F(RealMpv, missing_and_junk_files_fail_with_the_library_reason) {
  EXPECT_EQ(mpv_probe(api(), clip("missing.mp4"), 10).error(),
            "the media library could not open it: loading failed");
  EXPECT_EQ(mpv_probe(api(), clip("junk.mp4"), 10).error(),
            "the media library could not open it: unrecognized file format");
  EXPECT_EQ(frame_at(api(), clip("junk.mp4"), 0, 10).error(),
            "the media library could not open it: unrecognized file format");
}

TEST_F(RealMpv, a_frame_at_one_and_a_half_seconds_is_the_one_ffmpeg_decodes_there) {
  const std::string reply = frame_at(api(), clip("clip.mp4"), 1.5, 10).value();
  ASSERT_EQ(reply.size(), 8u + 160 * 120 * 4);
  EXPECT_EQ(reply.substr(0, 8), std::string("\xA0\0\0\0\x78\0\0\0", 8));
  const std::string_view pixels = std::string_view(reply).substr(8);
  const std::string there = ffmpeg_frame(clip("clip.mp4"), "1.5");
  const std::string first = ffmpeg_frame(clip("clip.mp4"), "0");
  ASSERT_EQ(there.size(), pixels.size());
  ASSERT_EQ(first.size(), pixels.size());
  // Colour conversion differs a little between the two; other frames of this
  // clip differ a lot in hue, and swapped channels would too.
  EXPECT_LT(mean_difference(pixels, there), 4.0);
  EXPECT_GT(mean_difference(pixels, first), 20.0);
  for (std::size_t i = 3; i < pixels.size(); i += 4)
    ASSERT_EQ(static_cast<unsigned char>(pixels[i]), 255) << i;
}

// A transport stream's seek lands on any packet, and with one keyframe at
// the start nothing after it was ever shown: every frame but the first
// failed with "screenshot-raw: error running command".
TEST_F(RealMpv, a_transport_stream_answers_the_frame_ffmpeg_decodes_at_the_time) {
  for (const char* name : {"gop.ts", "gop.m2ts"}) {
    // Decoded from the start (the time after the input), the oracle needs no seek.
    const auto decoded_at = [&](const char* at) {
      return run_output(fmt::format("ffmpeg -nostdin -v error -i '{}' -ss {} -frames:v 1 -pix_fmt rgba -f rawvideo -",
                                    clip(name), at));
    };
    const std::string there = decoded_at("1.5");
    const std::string first = decoded_at("0");
    ASSERT_EQ(there.size(), 160u * 120 * 4) << name;
    for (const double at : {1.5, 2.9, 3.5}) {
      const auto reply = frame_at(api(), clip(name), at, 10);
      ASSERT_TRUE(reply) << name << " at " << at << ": " << reply.error();
      ASSERT_EQ(reply->size(), 8u + 160 * 120 * 4) << name;
      if (at == 1.5) {
        const std::string_view pixels = std::string_view(*reply).substr(8);
        EXPECT_LT(mean_difference(pixels, there), 4.0) << name;
        EXPECT_GT(mean_difference(pixels, first), 20.0) << name;
      }
    }
  }
}

TEST_F(RealMpv, a_frame_of_a_file_without_video_fails_to_play) {
  // Without audio or video selected, nothing plays.
  EXPECT_EQ(frame_at(api(), clip("tone.m4a"), 0.5, 10).error(),
            "the media library could not open it: no audio or video data played");
}

TEST_F(RealMpv, a_fifo_nobody_writes_answers_the_deadline_on_time) {
  const fs::path fifo = fs::temp_directory_path() / fmt::format("vamu-stuck-{}.mp4", ::getpid());
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Without the deadline this would never answer. The library is loaded
  // already (SetUp), so the clock sees the probe alone.
  const MpvApi& library = api();
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(mpv_probe(library, fifo.string(), 1.5).error(), "no answer within 1.5 seconds");
  const auto took = std::chrono::steady_clock::now() - began;
  EXPECT_GE(took, 1500ms);
  EXPECT_LT(took, 4500ms);
  // Let the stuck library go: a writer that leaves at once ends its read.
  // Under load the library may open the FIFO only now, so keep knocking.
  const auto waited = std::chrono::steady_clock::now();
  while (detached_destroys_running() > 0 && std::chrono::steady_clock::now() - waited < 10s) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(detached_destroys_running(), 0);
  fs::remove(fifo);
}

TEST_F(RealMpv, the_versions_name_the_library_its_interface_and_ffmpeg) {
  const Versions v = mpv_versions(api()).value();
  EXPECT_TRUE(v.mpv.starts_with("mpv ")) << v.mpv;
  EXPECT_EQ(v.api, api_version_text(api().client_api_version()));
  EXPECT_FALSE(v.ffmpeg.empty());
}

TEST_F(RealMpv, jobs_run_side_by_side_each_with_its_own_handle) {
  std::vector<std::thread> threads;
  std::atomic<int> right{0};
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&, i] {
      if (i % 2 == 0) {
        if (mpv_probe(api(), clip("clip.mp4"), 10)) ++right;
      } else {
        auto frame = frame_at(api(), clip("clip.mp4"), 0.2 * i, 10);
        if (frame && frame->size() == 8u + 160 * 120 * 4) ++right;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(right.load(), 6);
}

}  // namespace
}  // namespace brisol
