// The audio view's video on a machine without a GPU (the test display has
// none): it is drawn inside the panel's box, never in a window of its own,
// and taking the video output down again and again leaves the program
// running, so that what the run changed still reaches the files at exit.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <thread>

#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

// The shell's own lookup answers here: `command -v` exits with 0 only when the name resolves, so
// the tool itself is not run. The name goes in unquoted, which suits the plain literals the tests
// pass.
bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// `inputs` holds several ffmpeg options and stays unquoted so that the shell splits it; only the
// path is quoted, so it must not contain a single quote. The exit status is tested first because
// fs::file_size throws when there is no file.
bool make_media(const fs::path& path, const std::string& inputs) {
  const std::string command = "ffmpeg -nostdin -v error -y " + inputs + " '" + path.string() + "'";
  return std::system(command.c_str()) == 0 && fs::file_size(path) > 0;
}

// The clip's one colour, as it comes out of its 8-bit video.
constexpr int clip_red = 208, clip_green = 32, clip_blue = 32;

// The clip has a picture and a sound, the tone only a sound, so dropping the tone after the clip
// leaves nothing to draw.
struct Media {
  fs::path clip, tone;
};

// A failed encode is an EXPECT, not an ASSERT, because gtest's ASSERT macros need a function that
// returns void.
Media make_media_in(const fs::path& folder) {
  fs::create_directories(folder);
  Media media{folder / "red.mp4", folder / "tone.wav"};
  // 0xD02020 is 208, 32, 32, the same numbers as the clip_ constants above; change them together.
  EXPECT_TRUE(make_media(media.clip,
                         "-f lavfi -i color=c=0xD02020:size=320x240:rate=25:duration=8 "
                         "-f lavfi -i sine=duration=8 -c:v libx264 -preset ultrafast "
                         "-pix_fmt yuv420p -c:a aac -shortest"));
  EXPECT_TRUE(make_media(media.tone, "-f lavfi -i sine=frequency=440:duration=8"));
  return media;
}

// The program with its page, its top-level window found.
struct Program {
  // Held by reference, so the Desktop must outlive this Program.
  Desktop& desktop;
  Session page;
  std::string top;

  // If the page isn't ready, or no window is found in time, `top` stays empty. ready() doesn't
  // report an empty `top`, so the tests assert on it themselves before sending keys.
  Program(Desktop& d, const std::map<std::string, std::string>& extra = {}) : desktop(d), page(d, {}, extra) {
    if (!page.ready()) return;
    eventually([&] {
      for (const char* title : {"Audio", "Vamu"}) {
        // A title counts only when exactly one visible window matches it. Where both titles match
        // one, the later "Vamu" wins.
        if (const auto windows = desktop.visible_windows(title); windows.size() == 1) top = windows.front();
      }
      return !top.empty();
    });
  }
  bool ready() const { return page.ready(); }
  const std::string& why_not() const { return page.why_not(); }

  // A value that is not a string comes back as the whole answer in JSON, so a comparison with
  // "yes" or "no" fails instead of throwing.
  std::string read(const std::string& name) {
    const auto answer = page.invoke("media_read", {{"name", name}});
    return answer["value"].is_string() ? answer["value"].get<std::string>() : answer.dump();
  }
  // Only the success of the read counts, not its value: a paused and a playing player both pass.
  bool has_player() { return page.invoke("media_read", {{"name", "pause"}})["ok"] == true; }
  bool alive() { return page.invoke("window_note") == nlohmann::json{{"ok", true}, {"value", ""}}; }

  // The pointer is parked in the screen's corner first, away from whatever it hovered over. --sync
  // waits for the window to be active, without which the key could go to another window.
  void key(const std::string& name) {
    desktop.run("xdotool mousemove 0 0 windowactivate --sync " + top + " key --clearmodifiers " + name);
  }
  // Emits the drop event directly, with no pointer involved. dump() turns the path into a quoted
  // and escaped JavaScript string. The await covers the emit alone, so callers poll for the video
  // afterwards.
  void drop(const fs::path& path) {
    page.script("await window.vamu.shell('automation.emit', {event: 'video-drop', payload: {paths: [" +
                nlohmann::json(path.string()).dump() + "]}}); return 0");
  }
  // The text must match the button's whole label. With no such button, find gives undefined and
  // the click throws in the page.
  void button(const std::string& text) {
    page.script("[...document.querySelectorAll('.audioPanel button')].find((b) => b.textContent === " +
                nlohmann::json(text).dump() + ").click(); return 0");
  }
  std::string panel_text() {
    const auto text = page.script("return document.querySelector('.audioPanel')?.innerText ?? ''");
    return text.is_string() ? text.get<std::string>() : std::string();
  }
  // The video box in backing pixels, relative to the window's client area.
  struct Box {
    int x = 0, y = 0, width = 0, height = 0;
  };
  // The page measures in CSS pixels and the screen in device pixels, hence the factor: a left edge
  // of 10.5 at a ratio of 2 becomes 21. A missing box or one of zero width gives nullopt.
  std::optional<Box> box() {
    const auto b = page.script(
        "const r = document.querySelector('.videoBox')?.getBoundingClientRect(); const k = devicePixelRatio;"
        "return r && r.width > 0 ? [r.left * k, r.top * k, r.width * k, r.height * k].map(Math.round) : "
        "null");
    if (!b.is_array()) return std::nullopt;
    return Box{b[0], b[1], b[2], b[3]};
  }
  // Both halves are needed: the box is the page's layout, while vo-configured is the player's word
  // that its output is up.
  bool video_shows() { return box().has_value() && read("vo-configured") == "yes"; }

  // Where the window's client area lies on the screen.
  std::pair<int, int> origin() {
    std::istringstream info(desktop.run("xdotool getwindowgeometry --shell " + top));
    int x = 0, y = 0;
    for (std::string line; std::getline(info, line);) {
      // --shell prints KEY=value lines, so the number starts at the third character: "X=120" gives
      // 120. A coordinate that isn't printed stays 0.
      if (line.starts_with("X=")) x = std::atoi(line.c_str() + 2);
      if (line.starts_with("Y=")) y = std::atoi(line.c_str() + 2);
    }
    return {x, y};
  }

  // The visible named windows of the display.
  std::set<std::string> named_windows() {
    // The pattern needs at least one character, so windows without a title are left out.
    const auto ids = desktop.visible_windows(".+");
    return {ids.begin(), ids.end()};
  }

  // The screen's mean colour over the box, a few pixels in from its edges.
  std::array<int, 3> box_colour(const Box& b, const fs::path& shot) {
    const auto [left, top_edge] = origin();
    desktop.run("import -window root '" + shot.string() + "'");
    // Four pixels go from each side, which keeps the box's edges out of the mean. With the window
    // at 100,50 and a 320x240 box at 20,30 this gives 312x232+124+84.
    const std::string crop = std::to_string(b.width - 8) + "x" + std::to_string(b.height - 8) + "+" +
                             std::to_string(left + b.x + 4) + "+" + std::to_string(top_edge + b.y + 4);
    // Scaling to a single pixel does the averaging. fx channels run from 0 to 1, so 0.5 prints as
    // int(127.5 + .5) = 128.
    std::istringstream mean(desktop.run("convert '" + shot.string() + "' -crop " + crop +
                                        " +repage -scale '1x1!' -format '%[fx:int(255*r+.5)] "
                                        "%[fx:int(255*g+.5)] %[fx:int(255*b+.5)]' info:"));
    // If convert prints nothing these stay at -1, which near_clip rejects: -1 is 209 away from the
    // clip's red.
    std::array<int, 3> rgb{-1, -1, -1};
    mean >> rgb[0] >> rgb[1] >> rgb[2];
    return rgb;
  }
};

// Encoding to YUV and drawing back shift the colour slightly, so red may be 184 to 232, and green
// and blue 8 to 56.
bool near_clip(const std::array<int, 3>& rgb) {
  return std::abs(rgb[0] - clip_red) <= 24 && std::abs(rgb[1] - clip_green) <= 24 &&
         std::abs(rgb[2] - clip_blue) <= 24;
}

TEST(AudioVideo, a_dropped_video_shows_inside_the_panels_box_and_in_no_window_of_its_own) {
  if (!have("ffmpeg") || !have("convert"))
    GTEST_SKIP() << "ffmpeg and ImageMagick make and read the pictures";
  Desktop desktop;
  NEED(desktop);
  const Media media = make_media_in(desktop.home() / "clips");
  Program program(desktop);
  NEED(program);
  ASSERT_FALSE(program.top.empty()) << desktop.launch_logs();
  // Taken before the drop, so that the comparison at the end finds only windows that came with the
  // video.
  const std::set<std::string> before = program.named_windows();

  program.drop(media.clip);
  ASSERT_TRUE(eventually([&] { return program.video_shows(); })) << program.panel_text();
  EXPECT_EQ(program.read("current-vo"), "x11") << "on a software renderer the plain X11 output draws it";
  // The box is read afresh because video_shows() gives only a yes or no, and the page may have
  // changed since.
  const auto shown_box = program.box();
  ASSERT_TRUE(shown_box.has_value()) << "the video box went: " << program.panel_text();
  const Program::Box box = *shown_box;
  // VAMU_E2E_SHOTS keeps the screenshot read here.
  const char* keep = std::getenv("VAMU_E2E_SHOTS");
  const fs::path shot = keep != nullptr ? fs::path(keep) / "audio-video.png" : desktop.home() / "shot.png";
  std::array<int, 3> rgb{};
  // A configured output need not have painted a frame yet, so each try takes a new screenshot over
  // the last.
  EXPECT_TRUE(eventually([&] {
    rgb = program.box_colour(box, shot);
    return near_clip(rgb);
  })) << "the box shows "
      << rgb[0] << " " << rgb[1] << " " << rgb[2] << ", not the clip's colour";
  std::vector<std::string> appeared;
  for (const auto& id : program.named_windows()) {
    if (!before.contains(id)) appeared.push_back(id + " " + desktop.run("xdotool getwindowname " + id));
  }
  EXPECT_EQ(appeared, std::vector<std::string>{}) << "a window of the library's own";
  EXPECT_TRUE(program.alive());
}

// Changes the bucket's images setting to 150 in the settings view, then goes
// to the audio view with its key.
void change_a_setting_then_open_the_audio_view(Program& program) {
  program.page.script(
      "await window.vamu.shell('automation.emit', {event: 'menu', payload: 'menu-settings'}); return 0");
  const std::string field = "document.querySelector('#setting-bucket-images')";
  ASSERT_TRUE(eventually([&] { return program.page.script("return " + field + " !== null") == true; }));
  program.desktop.run("xdotool windowactivate --sync " + program.top);
  // Selecting the old value makes the typed digits replace it rather than join it.
  program.page.script("const f = " + field + "; f.focus(); f.select(); return 0");
  // These are real key presses that go to whichever window has the focus, hence the activation two
  // steps earlier.
  program.desktop.run("xdotool key --delay 50 1 5 0 Return");
  ASSERT_TRUE(eventually([&] { return program.page.script("return " + field + ".value") == "150"; }));
  program.key("a");
  ASSERT_TRUE(eventually([&] { return program.has_player(); })) << program.panel_text();
}

// `what` becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. `steps` starts with the audio view open and its player running.
struct Path {
  const char* what;
  std::function<void(Program&, const Media&)> steps;
};

// The same key leaves the view and opens it. Without the wait between the presses, the last check
// could be met by the old player.
void leave_and_come_back(Program& program) {
  program.key("a");
  ASSERT_TRUE(eventually([&] { return !program.has_player(); }));
  program.key("a");
  ASSERT_TRUE(eventually([&] { return program.has_player(); }));
}

const Path paths[] = {
    {"leaving_the_view_twice_after_a_video",
     [](Program& p, const Media& m) {
       p.drop(m.clip);
       ASSERT_TRUE(eventually([&] { return p.video_shows(); })) << p.panel_text();
       leave_and_come_back(p);
       p.drop(m.clip);
       ASSERT_TRUE(eventually([&] { return p.video_shows(); })) << p.panel_text();
       p.key("a");
       ASSERT_TRUE(eventually([&] { return !p.has_player(); }));
     }},
    {"stop_play_pause_then_a_sound",
     [](Program& p, const Media& m) {
       p.drop(m.clip);
       ASSERT_TRUE(eventually([&] { return p.video_shows(); })) << p.panel_text();
       p.button("Stop");
       ASSERT_TRUE(eventually([&] { return p.read("vo-configured") == "no"; }));
       p.button("Play");
       ASSERT_TRUE(eventually([&] { return p.video_shows(); })) << p.panel_text();
       const auto shown_box = p.box();
       ASSERT_TRUE(shown_box.has_value()) << "the video box went: " << p.panel_text();
       const Program::Box box = *shown_box;
       const auto [left, top] = p.origin();
       // The middle of the box in screen coordinates: window origin, plus box offset, plus half
       // the size. With 100, 20 and 320 across, x is 280.
       p.desktop.run("xdotool mousemove --sync " + std::to_string(left + box.x + box.width / 2) + " " +
                     std::to_string(top + box.y + box.height / 2) + " click 1");
       ASSERT_TRUE(eventually([&] { return p.read("pause") == "yes"; })) << p.panel_text();
       p.drop(m.tone);
       // The path shows that the tone has replaced the clip; the output being down shows that the
       // clip's picture went with it.
       ASSERT_TRUE(eventually([&] {
         return p.read("path") == m.tone.string() && p.read("vo-configured") == "no";
       })) << p.panel_text();
     }},
};

// gtest finds this by argument-dependent lookup, so it must stay in Path's namespace.
void PrintTo(const Path& path, std::ostream* out) { *out << path.what; }

class OutputTakenDown : public testing::TestWithParam<Path> {};

TEST_P(OutputTakenDown, leaves_the_program_running_and_the_settings_reach_the_file_at_exit) {
  if (!have("ffmpeg")) GTEST_SKIP() << "ffmpeg makes the clips";
  Desktop desktop;
  NEED(desktop);
  const Media media = make_media_in(desktop.home() / "clips");
  // Written before Program is constructed, so the settings are in place at its start. The
  // temporary stream closes at the end of the statement, leaving the file complete.
  std::ofstream(desktop.home() / "vamu.toml") << "[log]\nrecord = true\n";
  {
    Program program(desktop);
    NEED(program);
    ASSERT_FALSE(program.top.empty()) << desktop.launch_logs();
    change_a_setting_then_open_the_audio_view(program);
    GetParam().steps(program, media);
    // The library's output winds down on its own thread a moment later.
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(program.alive()) << "the program is gone\n" << desktop.launch_logs();
    // The page's own close, which hands the page's last log lines down first.
    ASSERT_EQ(program.page.close_through_the_page(), "");
    EXPECT_TRUE(eventually([&] {
      // The space after 150 keeps a longer number such as 1500 from matching.
      return read_file(desktop.home() / "vamu.toml").find("images = 150 ") != std::string::npos;
    })) << read_file(desktop.home() / "vamu.toml");
    EXPECT_TRUE(eventually([&] {
      return desktop.exit_log().find("audio: player started") != std::string::npos;
    })) << "the page log is written at exit";
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, OutputTakenDown, testing::ValuesIn(paths),
                         [](const testing::TestParamInfo<Path>& row) { return std::string(row.param.what); });

}  // namespace
}  // namespace e2e
