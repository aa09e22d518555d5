// The audio panel in the real program under Xvfb: a clip plays with its
// video child window where the panel placed it, a click on the video pauses
// it, and leaving the view stops the player and drops the child window. The
// page log, written at exit, says what happened. A dropped file that the
// library cannot play is named with the library's reason, and a machine
// without a sound device is told of once. A list that names other files
// plays nothing, and a refused file leaves the view's file as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "desktop/core/e2e/drag.h"
#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

bool have_ffmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

// Makes a test clip with ffmpeg; answers whether it did.
bool make_clip(const fs::path& path, const std::string& inputs) {
  const std::string command = "ffmpeg -nostdin -v error -y " + inputs + " '" + path.string() + "'";
  return std::system(command.c_str()) == 0 && fs::file_size(path) > 0;
}

// A window anywhere under `top` whose place on the screen and size xwininfo
// gives as these; answers its id, or "".
std::string window_at(const Desktop& desktop, const std::string& top, int x, int y, int width, int height) {
  const std::string tree = desktop.run("xwininfo -tree -id " + top);
  const std::regex line(
      "(0x[0-9a-f]+) .*\\s([0-9]+)x([0-9]+)\\+-?[0-9]+\\+-?[0-9]+\\s+\\+(-?[0-9]+)\\+(-?[0-9]+)");
  std::istringstream lines(tree);
  for (std::string text; std::getline(lines, text);) {
    std::smatch m;
    if (std::regex_search(text, m, line) && std::stoi(m[2]) == width && std::stoi(m[3]) == height &&
        std::stoi(m[4]) == x && std::stoi(m[5]) == y) {
      return m[1];
    }
  }
  return {};
}

struct Place {
  int x = 0, y = 0;
};

Place absolute_place(const Desktop& desktop, const std::string& id) {
  const std::string info = desktop.run("xwininfo -id " + id);
  Place place;
  std::smatch m;
  if (std::regex_search(info, m, std::regex("Absolute upper-left X:\\s+(-?[0-9]+)")))
    place.x = std::stoi(m[1]);
  if (std::regex_search(info, m, std::regex("Absolute upper-left Y:\\s+(-?[0-9]+)")))
    place.y = std::stoi(m[1]);
  return place;
}

TEST(AudioPanel, plays_a_clip_in_its_placed_child_window_pauses_on_a_click_and_drops_it_when_left) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed; it makes the clips";
  Desktop desktop;
  NEED(desktop);
  const fs::path clips = desktop.home() / "clips";
  fs::create_directories(clips);
  const fs::path tone = clips / "tone.wav";
  const fs::path clip = clips / "testsrc.mp4";
  ASSERT_TRUE(make_clip(tone, "-f lavfi -i sine=frequency=440:duration=5"));
  ASSERT_TRUE(make_clip(clip,
                        "-f lavfi -i testsrc=size=640x360:rate=25:duration=5 -f lavfi -i sine=duration=5 "
                        "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest"));
  std::ofstream(desktop.home() / "vamu.toml") << "[log]\nrecord = true\n";

  Session page(desktop, {tone.string()});
  NEED(page);
  // A playable file opens the audio view, which plays it.
  // Titled for the view once the shell can set a title.
  std::string top;
  ASSERT_TRUE(eventually([&] {
    for (const char* title : {"Audio", "Vamu"}) {
      if (const auto windows = desktop.visible_windows(title); windows.size() == 1) top = windows.front();
    }
    return !top.empty();
  })) << desktop.launch_logs();
  const auto panel_text = [&] {
    const auto text = page.script("return document.querySelector('.audioPanel')?.innerText ?? ''");
    return text.is_string() ? text.get<std::string>() : std::string();
  };
  ASSERT_TRUE(eventually([&] {
    const std::string text = panel_text();
    return text.find("tone.wav") != std::string::npos && text.find(" / 0'05\"000") != std::string::npos;
  })) << panel_text();
  std::this_thread::sleep_for(700ms);  // the poll that showed the time logs what plays

  // A file dropped on the window's video plays in its place.
  page.script("await window.vamu.shell('automation.emit', {event: 'video-drop', payload: {paths: [" +
              nlohmann::json(clip.string()).dump() + "]}}); return 0");
  nlohmann::json box;
  ASSERT_TRUE(eventually([&] {
    box = page.script(
        "const b = document.querySelector('.videoBox')?.getBoundingClientRect();"
        "return b ? {x: b.left, y: b.top, width: b.width, height: b.height, ratio: devicePixelRatio} : null");
    return box.is_object() && box["width"].get<double>() > 0;
  })) << panel_text();
  const double ratio = box["ratio"];
  const int x = static_cast<int>(std::lround(box["x"].get<double>() * ratio));
  const int y = static_cast<int>(std::lround(box["y"].get<double>() * ratio));
  const int width = static_cast<int>(std::lround(box["width"].get<double>() * ratio));
  const int height = static_cast<int>(std::lround(box["height"].get<double>() * ratio));
  EXPECT_LE(std::abs(width * 360 - height * 640), 640) << "the box keeps the clip's shape";

  // The child window lies over the box, shown.
  const Place origin = absolute_place(desktop, top);
  std::string surface;
  ASSERT_TRUE(eventually([&] {
    surface = window_at(desktop, top, origin.x + x, origin.y + y, width, height);
    return !surface.empty();
  })) << box.dump()
      << "\n"
      << desktop.run("xwininfo -tree -id " + top);
  EXPECT_NE(desktop.run("xwininfo -id " + surface).find("IsViewable"), std::string::npos);
  EXPECT_TRUE(eventually([&] {
    return page.invoke("media_read", {{"name", "vo-configured"}})["value"] == "yes";
  }));

  // Two files have played: without a sound device the panel has said so once.
  const std::string output = as<std::string>(page.invoke("media_read", {{"name", "current-ao"}})["value"]);
  const std::string soundless =
      output == "null" ? "playing the sound: no sound device could be opened, so the sound goes nowhere" : "";
  EXPECT_TRUE(eventually([&] {
    const auto text =
        page.script("return document.querySelector('.audioPanel .failures')?.textContent ?? ''");
    return text == soundless;
  })) << panel_text();

  // A click on the video toggles pause.
  ASSERT_EQ(page.invoke("media_read", {{"name", "pause"}})["value"], "no");
  desktop.run("xdotool mousemove --sync --window " + surface + " 60 40 click 1");
  EXPECT_TRUE(eventually([&] { return page.invoke("media_read", {{"name", "pause"}})["value"] == "yes"; }));
  EXPECT_TRUE(eventually([&] { return panel_text().find(" paused") != std::string::npos; })) << panel_text();

  // Leaving the view (a, back to the contact sheet) ends the player and the child window.
  desktop.run("xdotool mousemove 0 0 windowactivate --sync " + top + " key --clearmodifiers a");
  EXPECT_TRUE(eventually([&] {
    return desktop.run("xwininfo -id " + surface + " 2>&1").find("No such window") != std::string::npos;
  })) << desktop.run("xwininfo -id " + surface + " 2>&1");
  EXPECT_TRUE(eventually([&] {
    return page.invoke("media_read", {{"name", "pause"}}) ==
           nlohmann::json{{"ok", false}, {"error", "this window has no player"}};
  }));

  // The log is written at exit; the page's own close hands its last lines
  // down first, however busy the machine is.
  ASSERT_EQ(page.close_through_the_page(), "");
  std::string log;
  EXPECT_TRUE(eventually([&] {
    log = desktop.exit_log();
    return log.find("audio: click on the video") != std::string::npos;
  })) << log;
  EXPECT_NE(log.find("audio: player started in "), std::string::npos) << log;
  EXPECT_NE(log.find("audio: playing " + tone.string() + ": 0'05\"000 long"), std::string::npos) << log;
  EXPECT_NE(log.find("audio: playing " + clip.string() + ": 0'05\"000 long, video yuv420p"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("audio: video placed at " + std::to_string(x) + "," + std::to_string(y) + " " +
                     std::to_string(width) + "x" + std::to_string(height) + " backing pixels"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("audio: click on the video, pause yes"), std::string::npos) << log;
  EXPECT_EQ(log.find("audio: stopping the player"), std::string::npos) << log;
  EXPECT_EQ(log.find("audio: dropping the video window"), std::string::npos) << log;
}

// Drags `file` from a drag source beside the window and drops it on the
// window's middle, as a user would.
void drop_on_window(Desktop& desktop, Session& page, const fs::path& file) {
  const nlohmann::json frame = page.invoke("window_frame")["value"];
  ASSERT_TRUE(frame.is_object()) << frame.dump();
  const int x = frame["x"].get<int>(), y = frame["y"].get<int>();
  const int width = frame["width"].get<int>(), height = frame["height"].get<int>();
  drag_and_drop(desktop, "files '" + file.string() + "'", x + width + 40, y + 40, x + width / 2,
                y + height / 2);
}

// Dropped on the audio view, random bytes named .avi once showed the path and
// a dash and nothing else.
TEST(AudioPanel, a_dropped_file_the_library_cannot_play_is_named_with_its_reason_and_a_good_clip_then_plays) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed; it makes the clip";
  Desktop desktop;
  NEED(desktop);
  const fs::path clips = desktop.home() / "clips";
  fs::create_directories(clips);
  const fs::path noise = clips / "noise.avi";
  {
    std::string bytes(64 * 1024, '\0');
    std::uint32_t seed = 2463534242u;  // xorshift: the same bytes each run
    for (char& byte : bytes) {
      seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
      byte = static_cast<char>(seed);
    }
    std::ofstream(noise, std::ios::binary) << bytes;
  }
  const fs::path clip = clips / "testsrc.mp4";
  ASSERT_TRUE(make_clip(clip,
                        "-f lavfi -i testsrc=size=320x180:rate=25:duration=5 -f lavfi -i sine=duration=5 "
                        "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest"));
  std::ofstream(desktop.home() / "vamu.toml") << "[log]\nrecord = true\n";

  Session page(desktop, {});
  NEED(page);
  ASSERT_TRUE(eventually([&] { return desktop.visible_windows("Vamu").size() == 1; }))
      << desktop.launch_logs();
  const auto panel_text = [&] {
    const auto text = page.script("return document.querySelector('.audioPanel')?.innerText ?? ''");
    return text.is_string() ? text.get<std::string>() : std::string();
  };
  const auto failures = [&] {
    const auto text =
        page.script("return document.querySelector('.audioPanel .failures')?.textContent ?? ''");
    return text.is_string() ? text.get<std::string>() : std::string();
  };
  // The reason the ask section shows for the same file.
  const auto probe = page.invoke("media_probe", {{"path", noise.string()}, {"seconds", 10}});
  ASSERT_EQ(probe["ok"], false) << probe.dump();
  const std::string reason = as<std::string>(probe["error"]);
  EXPECT_TRUE(reason.starts_with("the media library could not open it: ")) << reason;

  const std::string failed = "loading a file " + noise.string() + ": " + reason;
  drop_on_window(desktop, page, noise);
  EXPECT_TRUE(eventually([&] { return failures() == failed; })) << failures() << "\n" << panel_text();
  EXPECT_NE(panel_text().find(noise.string()), std::string::npos) << panel_text();

  drop_on_window(desktop, page, clip);
  EXPECT_TRUE(eventually([&] {
    const std::string text = panel_text();
    return text.find(clip.string()) != std::string::npos && text.find(" / 0'05\"000") != std::string::npos;
  })) << panel_text();
  // The clip that plays adds nothing, but on a machine without a sound
  // device, the line that says so.
  const std::string output = as<std::string>(page.invoke("media_read", {{"name", "current-ao"}})["value"]);
  const std::string soundless =
      output == "null" ? "\nplaying the sound: no sound device could be opened, so the sound goes nowhere"
                       : "";
  EXPECT_TRUE(eventually([&] { return failures() == failed + soundless; })) << failures();

  ASSERT_EQ(page.close_through_the_page(), "");
  // The exit log holds the failure and the clip's load. (Not always the
  // clip's "playing" line: the poll that reports it may still be reading the
  // player when the close ends the view, on a busy machine.)
  std::string log;
  EXPECT_TRUE(eventually([&] {
    log = desktop.exit_log();
    return log.find(" audio: " + failed + "\n") != std::string::npos;
  })) << log;
  EXPECT_NE(log.find(" ms, " + clip.string() + "\n"), std::string::npos)
      << "the clip's loadfile line: " << log;
}

// Dropped on the audio view, an FFmpeg concat list naming a FIFO beside it
// held the player in the FIFO's open for the rest of the window's life: every
// later drop showed its name and a dash and played nothing. One naming a
// sound played it. And after a sound, a dropped link to a FIFO was shown with
// the sound's time, and the log said it played.
TEST(AudioPanel, a_file_plays_its_own_media_only_and_a_refused_one_leaves_the_view_as_it_was) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed; it makes the sound";
  Desktop desktop;
  NEED(desktop);
  const fs::path clips = desktop.home() / "clips";
  fs::create_directories(clips);
  const fs::path fifo = clips / "zzfifo.mp3";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path tone = clips / "tone.wav";
  ASSERT_TRUE(make_clip(tone, "-f lavfi -i sine=frequency=440:duration=1"));
  const fs::path fifo_list = clips / "fifo-list.mp3";
  const fs::path sound_list = clips / "sound-list.mp3";
  std::ofstream(fifo_list) << "ffconcat version 1.0\nfile zzfifo.mp3\n";
  std::ofstream(sound_list) << "ffconcat version 1.0\nfile tone.wav\n";
  // A drop stands for what a link leads to.
  const fs::path pipe = clips / "pipe.srt";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path pipe_link = clips / "pipe-link.mp3";
  fs::create_symlink(pipe, pipe_link);
  std::ofstream(desktop.home() / "vamu.toml") << "[log]\nrecord = true\n";
  // Whatever a player left waiting on a FIFO ends at the test's end.
  struct Unblock {
    std::vector<fs::path> fifos;
    ~Unblock() {
      for (const fs::path& f : fifos) {
        const int writer = ::open(f.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
      }
    }
  } unblock{{fifo, pipe}};

  Session page(desktop, {});
  NEED(page);
  ASSERT_TRUE(eventually([&] { return desktop.visible_windows("Vamu").size() == 1; }))
      << desktop.launch_logs();
  const auto text_of = [&](const char* selector) {
    const auto text =
        page.script(std::string("return document.querySelector('") + selector + "')?.innerText ?? ''");
    return text.is_string() ? text.get<std::string>() : std::string();
  };
  const auto panel_text = [&] { return text_of(".audioPanel"); };
  const auto failures = [&] { return text_of(".audioPanel .failures"); };
  // The view's file and the time line below it.
  const auto shown = [&] { return text_of(".audioPanel .path") + "\n" + text_of(".audioPanel .path + p"); };

  const std::string unrecognised = ": the media library could not open it: unrecognized file format";
  const std::string fifo_refused = "loading a file " + fifo_list.string() + unrecognised;
  const std::string sound_refused = "loading a file " + sound_list.string() + unrecognised;
  drop_on_window(desktop, page, fifo_list);
  EXPECT_TRUE(eventually([&] { return failures().find(fifo_refused) != std::string::npos; }))
      << failures() << "\n"
      << panel_text();
  drop_on_window(desktop, page, sound_list);
  EXPECT_TRUE(eventually([&] { return failures().find(sound_refused) != std::string::npos; }))
      << failures() << "\n"
      << panel_text();
  EXPECT_EQ(shown(), "Drop a file anywhere on the page\n—") << "a refused file became the view's file";

  // A sound plays to its end, where the player holds it, paused.
  drop_on_window(desktop, page, tone);
  std::string played;
  ASSERT_TRUE(eventually([&] {
    played = shown();
    return played.starts_with(tone.string() + "\n") && played.ends_with(" / 0'01\"000 paused");
  })) << played
      << "\n"
      << panel_text();

  const std::string link_refused = "loading a file " + pipe.string() +
                                   ": media_send: loadfile takes a regular file, not the FIFO \"" +
                                   pipe.string() + "\"";
  drop_on_window(desktop, page, pipe_link);
  EXPECT_TRUE(eventually([&] { return failures().find(link_refused) != std::string::npos; }))
      << failures() << "\n"
      << panel_text();
  // Two polls' time later the view still shows the sound as it was.
  const auto polled = page.script("await new Promise((done) => setTimeout(done, 1200)); return 0");
  EXPECT_EQ(polled, 0) << described(polled);
  EXPECT_EQ(shown(), played);
  EXPECT_EQ(page.invoke("media_read", {{"name", "path"}})["value"], tone.string());

  ASSERT_EQ(page.close_through_the_page(), "");
  std::string log;
  EXPECT_TRUE(eventually([&] {
    log = desktop.exit_log();
    return log.find(" audio: " + link_refused + "\n") != std::string::npos;
  })) << log;
  EXPECT_NE(log.find("audio: playing " + tone.string() + ": "), std::string::npos) << log;
  for (const fs::path& refused : {fifo_list, sound_list, pipe, pipe_link}) {
    EXPECT_EQ(log.find("audio: playing " + refused.string()), std::string::npos) << log;
  }
}

// From inside the page, the player once ran a program ("run"), fetched a
// web address (loadfile of http://) and took any option. It takes only what
// the audio panel sends: a local sound still plays, pauses and stops, and
// everything else is refused with the reason, reaching nothing.
TEST(AudioPanel, the_player_takes_only_what_the_panel_sends_and_a_sound_still_plays_pauses_and_stops) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed; it makes the clip";
  Desktop desktop;
  NEED(desktop);
  const fs::path tone = desktop.home() / "tone.wav";
  ASSERT_TRUE(make_clip(tone, "-f lavfi -i sine=frequency=440:duration=30"));
  Session page(desktop, {tone.string()});
  NEED(page);
  const auto read = [&](const char* name) { return page.invoke("media_read", {{"name", name}})["value"]; };
  ASSERT_TRUE(eventually([&] { return read("time-pos").is_string() && read("time-pos") != ""; }))
      << desktop.launch_logs();
  EXPECT_EQ(read("path"), tone.string());
  EXPECT_EQ(read("ytdl"), "no");
  EXPECT_EQ(read("stream-lavf-o"), "protocol_whitelist=file");

  const fs::path ran = desktop.home() / "ran";
  const auto ask = [&](const char* command, const nlohmann::json& args) {
    return page.invoke(command, args);
  };
  const auto sent = [&](const nlohmann::json& args) { return ask("media_send", {{"args", args}}); };
  const std::string run = "touch '" + ran.string() + "'";
  EXPECT_EQ(sent({"run", "/bin/sh", "-c", run}),
            (nlohmann::json{
                {"ok", false},
                {"error", "media_send: \"run /bin/sh -c " + run + "\" is not a command the player takes"}}));
  EXPECT_EQ(sent({"loadfile", "http://127.0.0.1:9/a.mp3"}),
            (nlohmann::json{{"ok", false},
                            {"error",
                             "media_send: loadfile takes the path of a local file, not "
                             "\"http://127.0.0.1:9/a.mp3\""}}));
  EXPECT_EQ(sent({"set", "ytdl", "yes"}),
            (nlohmann::json{{"ok", false},
                            {"error", "media_send: \"set ytdl yes\" is not a command the player takes"}}));
  EXPECT_EQ(read("ytdl"), "no");
  EXPECT_EQ(read("path"), tone.string()) << "the sound plays on";

  // Pause, as a click on the video does it, and the panel's Stop, which
  // acts on the file the view shows once it plays.
  ASSERT_TRUE(eventually([&] {
    const auto text = page.script("return document.querySelector('.audioPanel')?.innerText ?? ''");
    return text.is_string() && text.get<std::string>().find("tone.wav") != std::string::npos;
  })) << page.script("return document.querySelector('.audioPanel')?.innerText ?? ''");
  ASSERT_EQ(sent({"cycle", "pause"})["ok"], true);
  EXPECT_EQ(read("pause"), "yes");
  ASSERT_EQ(sent({"set", "pause", "no"})["ok"], true);
  EXPECT_EQ(read("pause"), "no");
  page.script(
      "[...document.querySelectorAll('.audioPanel button')].find((b) => b.textContent === 'Stop').click();"
      "return 0");
  EXPECT_TRUE(eventually([&] { return read("idle-active") == "yes"; })) << read("idle-active");
  EXPECT_EQ(read("time-pos"), "");

  // An option the panel never gives refuses the start, and the window is
  // left without a player.
  EXPECT_EQ(
      ask("media_start", {{"options", nlohmann::json::array({nlohmann::json::array({"ytdl", "yes"})})}}),
      (nlohmann::json{{"ok", false},
                      {"error", "media_start: \"ytdl=yes\" is not an option the player takes"}}));
  EXPECT_EQ(page.invoke("media_read", {{"name", "pause"}}),
            (nlohmann::json{{"ok", false}, {"error", "this window has no player"}}));
  EXPECT_FALSE(fs::exists(ran)) << "a program ran";
  ASSERT_EQ(page.close_through_the_page(), "");
}

}  // namespace
}  // namespace e2e
