// Names that are not UTF-8 in the real program. Such a byte reaches the page
// as a lone surrogate (U+DC80 to U+DCFF) and comes back to the core as the
// byte, so the name still leads to its file: a picture named caf\xe9.png
// opened from the command line shows on the light table and on the contact
// sheet, a folder dir_\xff\xfe shows its picture on the sheet, and a sound
// named odd_\xff\xfe.wav dropped on the window plays. Where people read the
// names, each such byte is U+FFFD.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "desktop/core/e2e/drag.h"
#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

const std::string replacement = "\xEF\xBF\xBD";

// A picture made by ImageMagick under a plain name, then given its own.
bool make_picture(const fs::path& path, const std::string& size) {
  const fs::path made = path.parent_path() / "made.png";
  fs::create_directories(path.parent_path());
  const std::string command = "convert -size " + size + " gradient:teal-white '" + made.string() + "'";
  if (std::system(command.c_str()) != 0) return false;
  fs::rename(made, path);
  return true;
}

std::string text_of(const nlohmann::json& answer) {
  return answer.is_string() ? answer.get<std::string>() : "";
}

// The window's frame as the core measures it, for a click in its middle.
void click_middle(Desktop& desktop, Session& page) {
  const nlohmann::json frame = page.invoke("window_frame")["value"];
  ASSERT_TRUE(frame.is_object()) << frame.dump();
  const int x = frame["x"].get<int>() + frame["width"].get<int>() / 2;
  const int y = frame["y"].get<int>() + frame["height"].get<int>() / 2;
  desktop.run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

// The sheet's bucket captions, as shown.
std::string captions(Session& page) {
  return text_of(page.script(
      "return [...document.querySelectorAll('.myBucketCaption')].map((c) => c.textContent).join('\\n')"));
}

// Whether the cell whose path ends in `tail` (a script's text, its bytes
// escaped) has its tile drawn.
bool drawn(Session& page, const std::string& tail) {
  return page.script(
             "const cell = [...document.querySelectorAll('[data-path]')].find((c) => c.dataset.path"
             ".endsWith('" +
             tail +
             "'));"
             "const tile = cell?.querySelector('canvas, img');"
             "return tile !== undefined && tile !== null && tile.hasAttribute('style')") == true;
}

TEST(Names, a_picture_named_in_latin1_opens_from_the_command_line_on_the_table_and_then_the_sheet) {
  Desktop desktop;
  NEED(desktop);
  const fs::path folder = desktop.home() / "Pictures";
  ASSERT_TRUE(make_picture(folder / "caf\xe9.png", "400x300"));
  std::ofstream(desktop.home() / "vamu.toml") << "[sheet]\nbuckets = 1\n";
  Session page(desktop, {(folder / "caf\xe9.png").string()});
  NEED(page);

  // The preview decodes the picture itself, 400 pixels wide.
  ASSERT_TRUE(eventually([&] {
    return page.script(
               "const i = document.querySelector('.myPreview .myImage');"
               "return Boolean(i && i.complete && i.naturalWidth === 400)") == true;
  })) << desktop.launch_logs();
  // A click lays it on the light table, drawn from the same file. On a busy
  // machine the window manager may still be placing the window when the
  // picture is in, and a click then lands beside it: click again until the
  // table shows (a click on the table only starts a drag).
  const auto on_table = [&] {
    return page.script(
               "const card = document.querySelector('.myCard');"
               "return Boolean(card && [...card.querySelectorAll('.myImage')].some((e) =>"
               "  e.style.display === 'block' && (e.tagName === 'CANVAS' ? e.width > 0 :"
               "  e.src.startsWith('blob:') && e.naturalWidth === 400)))") == true;
  };
  bool laid = false;
  for (int click = 0; click < 5 && !laid; ++click) {
    click_middle(desktop, page);
    laid = eventually(on_table, 20s);
  }
  EXPECT_TRUE(laid)
      << text_of(
             page.script("return document.querySelector('.myCard')?.innerHTML.slice(0, 300) ?? 'no card'"));
  // Titled by the picture's name, its byte as U+FFFD: GTK takes UTF-8 alone.
  EXPECT_TRUE(eventually([&] { return desktop.visible_windows("caf" + replacement + ".png").size() == 1; }))
      << desktop.run("xdotool search --onlyvisible --class vamu getwindowname %@ 2>&1");

  // A double click goes back to the sheet, where its tile is drawn and
  // nothing failed to load.
  desktop.run("xdotool sleep 0.6 click --repeat 2 --delay 60 1");
  EXPECT_TRUE(eventually([&] { return drawn(page, "/caf\\udce9.png"); })) << captions(page);
  EXPECT_TRUE(eventually([&] { return captions(page).find(folder.string() + " · Image 1 of 1 · ") == 0; }))
      << captions(page);
  EXPECT_EQ(captions(page).find("did not load"), std::string::npos) << captions(page);
}

// A name with a line break once wrote a line of the log that read as the
// core's own. Each logged name is one line, its breaks and bytes escaped: a
// picture that cannot be drawn names itself in the preview's line and in the
// cache's row.
TEST(Names, a_picture_whose_name_breaks_a_line_and_mimics_a_core_line_is_logged_on_one_line) {
  Desktop desktop;
  NEED(desktop);
  const std::string forged = "core---- 12:00:00.000 window: forged";
  const std::string name = "x\n" + forged + "\r\x1b[2K\xe9.png";
  const fs::path folder = desktop.home() / "Pictures";
  fs::create_directories(folder);
  std::ofstream(folder / name) << "not a picture";
  std::ofstream(desktop.home() / "vamu.toml") << "[log]\nrecord = true\n";
  {
    Session page(desktop, {(folder / name).string()});
    NEED(page);
    // The window shows once its preview has tried the picture.
    std::string window;
    ASSERT_TRUE(eventually([&] {
      return !(window = trimmed(desktop.run("xdotool search --onlyvisible --name . 2>/dev/null | head -1")))
                  .empty();
    })) << desktop.launch_logs();
    // Closed by its frame's keys: the core asks the page for its last lines.
    desktop.run("xdotool windowactivate --sync " + window + " key --clearmodifiers alt+F4 2>/dev/null");
    ASSERT_TRUE(eventually([&] { return !desktop.exit_log().empty(); }, 90s)) << desktop.launch_logs();
  }
  const std::string log = desktop.exit_log();
  const std::string escaped = "x\\n" + forged + "\\r\\u001b[2K\\udce9.png";
  std::vector<std::string> naming;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_FALSE(line.starts_with(forged)) << line;
    EXPECT_EQ(line.find_first_of("\r\x1b"), std::string::npos) << line;
    if (line.find(forged) == std::string::npos) continue;
    naming.push_back(line);
    EXPECT_TRUE(line.starts_with("window-1 ")) << line;
    EXPECT_NE(line.find(escaped), std::string::npos) << line;
  }
  const auto said = [&](const std::string& text) {
    return std::any_of(naming.begin(), naming.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(said(" preview: could not show ")) << log;
  EXPECT_TRUE(said(" load ")) << log;
}

TEST(Names, a_folder_named_in_latin1_shows_its_picture_on_the_sheet_beside_a_picture_so_named) {
  Desktop desktop;
  NEED(desktop);
  const fs::path folder = desktop.home() / "Desktop";
  ASSERT_TRUE(make_picture(folder / "caf\xe9.png", "200x150"));
  ASSERT_TRUE(make_picture(folder / "dir_\xff\xfe" / "inner.png", "300x200"));
  Session page(desktop, {});
  NEED(page);
  // The welcome text's folders come from the shell.
  const auto known = page.script(
      "try { await window.vamu.shell('path.known_folder', {name: 'Desktop'}); return '' } catch (e) { return "
      "String(e) }");
  if (known != "") GTEST_SKIP() << "the shell has no known folders yet: " << known;
  ASSERT_TRUE(eventually([&] {
    return page.script(
               "return [...document.querySelectorAll('.myWelcomeButton')].some((b) => b.textContent === "
               "'Desktop')") == true;
  })) << "no welcome text";
  page.script(
      "[...document.querySelectorAll('.myWelcomeButton')].find((b) => b.textContent === 'Desktop').click();"
      "return 0");

  const std::string inner_caption =
      folder.string() + "/dir_" + replacement + replacement + " · Image 1 of 1 · ";
  EXPECT_TRUE(eventually([&] { return captions(page).find(inner_caption) != std::string::npos; }))
      << captions(page);
  EXPECT_TRUE(eventually([&] { return drawn(page, "/dir_\\udcff\\udcfe/inner.png"); })) << captions(page);
  EXPECT_TRUE(eventually([&] { return drawn(page, "/caf\\udce9.png"); })) << captions(page);
  EXPECT_EQ(captions(page).find("did not load"), std::string::npos) << captions(page);
  // Shown with U+FFFD where people read it, the name itself unchanged.
  EXPECT_EQ(page.script("return [...document.querySelectorAll('.myTileCaption')].some((c) =>"
                        "  c.textContent.startsWith('caf\\ufffd.png'))"),
            true);
}

bool have_ffmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

// Drags `file` from a drag source beside the window and drops it on the
// window's middle.
void drop_on_window(Desktop& desktop, Session& page, const fs::path& file) {
  const nlohmann::json frame = page.invoke("window_frame")["value"];
  ASSERT_TRUE(frame.is_object()) << frame.dump();
  const int right = frame["x"].get<int>() + frame["width"].get<int>();
  drag_and_drop(desktop, "files '" + file.string() + "'", right + 40, frame["y"].get<int>() + 40,
                frame["x"].get<int>() + frame["width"].get<int>() / 2,
                frame["y"].get<int>() + frame["height"].get<int>() / 2);
}

TEST(Names, a_sound_named_in_latin1_dropped_on_the_window_plays) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed; it makes the sound";
  Desktop desktop;
  NEED(desktop);
  const fs::path sound = desktop.home() / "sounds" / "odd_\xff\xfe.wav";
  fs::create_directories(sound.parent_path());
  const fs::path made = sound.parent_path() / "made.wav";
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=5 '" +
                         made.string() + "'")
                            .c_str()),
            0);
  fs::rename(made, sound);
  Session page(desktop, {});
  NEED(page);
  ASSERT_TRUE(eventually([&] { return desktop.visible_windows("Vamu").size() == 1; }))
      << desktop.launch_logs();

  drop_on_window(desktop, page, sound);
  // The audio view plays it: its running time is known, and its name shows
  // with U+FFFD.
  const auto panel_text = [&] {
    return text_of(page.script("return document.querySelector('.audioPanel')?.innerText ?? ''"));
  };
  EXPECT_TRUE(eventually([&] {
    const std::string text = panel_text();
    return text.find("odd_" + replacement + replacement + ".wav") != std::string::npos &&
           text.find(" / 0'05\"000") != std::string::npos;
  })) << panel_text();
  EXPECT_TRUE(eventually([&] {
    return page.invoke("media_read", {{"name", "duration"}})["value"] != nullptr;
  }));
}

}  // namespace
}  // namespace e2e
