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
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "brisol/media/mpv_frame.h"
#include "brisol/media/mpv_load.h"
#include "brisol/media/mpv_probe.h"
#include "brisol/media/mpv_versions.h"
#include "tarvo/listing/test_tree.h"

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
      return run_output(fmt::format(
          "ffmpeg -nostdin -v error -i '{}' -ss {} -frames:v 1 -pix_fmt rgba -f rawvideo -", clip(name), at));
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

// Lets a library stuck on a FIFO go: a writer that leaves at once ends its
// read. Under load the library may open the FIFO only now, so it keeps
// knocking until every handle whose deadline passed is destroyed.
void let_stuck_handles_go(const fs::path& fifo) {
  const auto waited = std::chrono::steady_clock::now();
  while (detached_destroys_running() > 0 && std::chrono::steady_clock::now() - waited < 10s) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    std::this_thread::sleep_for(10ms);
  }
}

// A source that never answers. The jobs refuse a FIFO before the library
// sees it, so the FIFO is handed to a handle of the jobs' own making here.
TEST_F(RealMpv, a_source_that_never_answers_ends_the_wait_at_the_deadline) {
  const fs::path fifo = fs::temp_directory_path() / fmt::format("vamu-stuck-{}.mp4", ::getpid());
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Without the deadline this would never answer. The library is loaded
  // already (SetUp), so the clock sees the load alone.
  const MpvApi& library = api();
  const auto began = std::chrono::steady_clock::now();
  const Deadline deadline = deadline_after(1.5).value();
  auto handle = mpv_make(library, {{"track-auto-selection", "no"}});
  ASSERT_TRUE(handle) << handle.error();
  const auto outcome =
      load_and_wait(library, *handle, fifo.string(), deadline, {MPV_EVENT_START_FILE, MPV_EVENT_FILE_LOADED});
  EXPECT_EQ(give_up(library, *handle, outcome, 1.5), "no answer within 1.5 seconds");
  const auto took = std::chrono::steady_clock::now() - began;
  EXPECT_GE(took, 1500ms);
  EXPECT_LT(took, 4500ms);
  let_stuck_handles_go(fifo);
  EXPECT_EQ(detached_destroys_running(), 0);
  fs::remove(fifo);
}

// A FIFO held a thread until the deadline and then a library handle for as
// long as no one wrote to it; a device never ends.
TEST_F(RealMpv, a_fifo_a_socket_or_a_device_is_refused_before_the_library_sees_it) {
  const fs::path folder = clips / fmt::format("special-{}", ::getpid());
  fs::remove_all(folder);
  fs::create_directories(folder);
  ASSERT_EQ(::mkfifo((folder / "pipe.mp3").c_str(), 0600), 0);
  fs::create_symlink(folder / "pipe.mp3", folder / "to-pipe.srt");
  ASSERT_TRUE(tarvo::testing::make_socket_file((folder / "s.wav").string()));
  const std::pair<fs::path, std::string> cases[] = {
      {folder / "pipe.mp3", "media: not a regular file but a FIFO"},
      {folder / "to-pipe.srt", "media: not a regular file but a FIFO"},
      {folder / "s.wav", "media: not a regular file but a socket"},
      {"/dev/zero", "media: not a regular file but a character device"},
  };
  for (const auto& [path, refusal] : cases) {
    EXPECT_EQ(mpv_probe(api(), path.string(), 2).error(), refusal) << path;
    EXPECT_EQ(frame_at(api(), path.string(), 0, 2).error(), refusal) << path;
  }
  EXPECT_EQ(detached_destroys_running(), 0);
  let_stuck_handles_go(folder / "pipe.mp3");
  fs::remove_all(folder);
}

// Files whose bytes name other files: each is refused as an unrecognised
// file, well within its deadline. An FFmpeg concat list naming a FIFO once
// held the load until the deadline, and one naming a sound played it.
TEST_F(RealMpv, files_that_open_other_files_are_refused_as_unrecognised_at_once) {
  const fs::path folder = clips / fmt::format("lists-{}", ::getpid());
  fs::remove_all(folder);
  fs::create_directories(folder / "dash");
  const auto write = [&](const char* name, const std::string& text) { std::ofstream(folder / name) << text; };
  ASSERT_EQ(::mkfifo((folder / "zzfifo.mp3").c_str(), 0600), 0);
  fs::copy_file(clip("tone.m4a"), folder / "tone.m4a");
  write("fifo-list.mp3", "ffconcat version 1.0\nfile zzfifo.mp3\n");
  write("sound-list.mp3", "ffconcat version 1.0\nfile tone.m4a\n");
  write("stream.m3u8",
        "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\ntone.m4a\n#EXT-X-ENDLIST\n");
  write("edit.edl", "# mpv EDL v0\n" + (folder / "tone.m4a").string() + "\n");
  write("album.cue", "FILE \"tone.m4a\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  write("list.m3u", "#EXTM3U\n" + (folder / "tone.m4a").string() + "\n");
  ASSERT_EQ(
      std::system(fmt::format("ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=1 -c:a aac -f dash '{}'",
                              (folder / "dash" / "stream.mpd").string())
                      .c_str()),
      0);
  // A sequence's pattern, named by a file of its own.
  for (const char* name : {"shot1.png", "shot2.png", "shot%d.png"})
    fs::copy_file(clip("frame.png"), folder / name);
  const char* lists[] = {"fifo-list.mp3", "sound-list.mp3", "stream.m3u8", "dash/stream.mpd",
                         "edit.edl",      "album.cue",      "list.m3u",    "shot%d.png"};
  for (const char* name : lists) {
    const std::string path = (folder / name).string();
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(mpv_probe(api(), path, 5).error(),
              "the media library could not open it: unrecognized file format")
        << name;
    EXPECT_EQ(frame_at(api(), path, 0, 5).error(),
              "the media library could not open it: unrecognized file format")
        << name;
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s) << name << " waited for its deadline";
    let_stuck_handles_go(folder / "zzfifo.mp3");
  }
  EXPECT_EQ(detached_destroys_running(), 0);
  fs::remove_all(folder);
}

// A file of each format the file-type table plays, as FFmpeg makes it,
// opens with the demuxer ffprobe names.
TEST_F(RealMpv, every_format_the_table_plays_opens_as_ffprobe_names_it) {
  const fs::path formats = clips / "formats";
  const std::string make = std::string(VAMU_SOURCE_DIR) + "/brisol/media/testing/make_formats";
  ASSERT_EQ(std::system((make + " " + formats.string()).c_str()), 0);
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(formats)) {
    if (entry.path().filename().string().starts_with('.')) continue;
    ++seen;
    const std::string path = entry.path().string();
    const std::string named =
        run_output("ffprobe -v error -show_entries format=format_name -of default=nw=1:nk=1 '" + path + "'");
    const auto probe = mpv_probe(api(), path, 10);
    EXPECT_EQ(probe ? probe->format + "\n" : probe.error(), named) << path;
  }
  EXPECT_GE(seen, 20);
}

// One AC-3 frame, and an MP3 whose one whole frame is 10 bytes in, were
// refused as unrecognised though FFmpeg decodes both; a text under the
// same names still is.
TEST_F(RealMpv, a_short_run_of_sound_frames_is_probed_and_a_text_under_its_name_refused) {
  const fs::path folder = clips / "short";
  const std::string make = std::string(VAMU_SOURCE_DIR) + "/brisol/media/testing/make_short_sounds";
  ASSERT_EQ(std::system((make + " " + folder.string()).c_str()), 0);
  ASSERT_EQ(fs::file_size(folder / "one-frame.ac3"), 138u);
  ASSERT_EQ(fs::file_size(folder / "ten-bytes-in.mp3"), 457u);
  for (const char* name : {"one-frame.ac3", "ten-bytes-in.mp3"}) {
    const std::string path = (folder / name).string();
    const auto probe = mpv_probe(api(), path, 10);
    ASSERT_TRUE(probe) << name << ": " << probe.error();
    EXPECT_EQ(probe->format, fs::path(name).extension().string().substr(1)) << name;
    EXPECT_NEAR(std::stod(probe->duration), std::stod(ffprobe_duration(path)), 0.01) << name;
    EXPECT_NE(probe->tracks.find("\"audio\""), std::string::npos) << probe->tracks;
  }
  for (const char* name : {"words.ac3", "words.mp3"}) {
    EXPECT_EQ(mpv_probe(api(), (folder / name).string(), 10).error(),
              "the media library could not open it: unrecognized file format")
        << name;
  }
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
