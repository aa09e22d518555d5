// The light table's pictures in the real program: pictures far larger than
// the screen open on the table and in a window of their own while the page
// goes on answering, and the screen shows them; the picture on the table
// counts as in the web engine until it is painted, an animation for as long
// as it is shown, so that an ending then names it; and a drawing is the
// core's to draw, at the size shown and again as the zoom asks, or to refuse
// with its reason while the page answers.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>

#include "desktop/core/e2e/harness.h"
#include "desktop/core/e2e/sheet_watch.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

// The longest a script round trip may take while a picture loads.
constexpr auto answer_within = 3s;

// VAMU_E2E_PROGRAM names another build of the program to run these tests
// against (an installed copy from before a change, for its figures).
void choose_program(Desktop& desktop) {
  const char* program = std::getenv("VAMU_E2E_PROGRAM");
  if (program != nullptr && *program != '\0') desktop.use_program(program);
}

// The home's Desktop folder with the two large pictures (make_large_pictures.py),
// the log on and one bucket a page.
struct LargePictures {
  Desktop desktop;
  fs::path folder;
  bool made = false;

  LargePictures() {
    if (!desktop.ready()) return;
    choose_program(desktop);
    folder = desktop.home() / "Desktop";
    made = desktop
               .run("python3 " VAMU_SOURCE_DIR "/desktop/core/e2e/fixtures/make_large_pictures.py '" +
                    folder.string() + "' 2>&1")
               .find("made ") != std::string::npos;
    std::ofstream(desktop.home() / "vamu.toml")
        << "[sheet]\nbuckets = 1\n\n[hud]\nhelp = false\n\n[log]\nrecord = true\n";
  }

  std::string png() const { return (folder / "large-16384.png").string(); }
  std::string jpeg() const { return (folder / "large-100mp.jpg").string(); }
};

// A home with a Pictures folder, the log on and the help panel off; `hud`
// adds lines to the panels' settings.
struct PicturesHome {
  Desktop desktop;
  fs::path folder;

  explicit PicturesHome(const std::string& hud = "") {
    if (!desktop.ready()) return;
    choose_program(desktop);
    folder = desktop.home() / "Pictures";
    fs::create_directories(folder);
    std::ofstream(desktop.home() / "vamu.toml") << "[hud]\nhelp = false\n"
                                                << hud << "\n[log]\nrecord = true\n";
  }
};

// How the page answered while the test waited for something to show: whether
// it showed, the longest script round trip, and the last answer.
struct Watched {
  bool shown = false;
  std::chrono::milliseconds longest{0};
  std::chrono::milliseconds waited{0};
  nlohmann::json last;
};

std::ostream& operator<<(std::ostream& out, const Watched& watched) {
  return out << (watched.shown ? "shown" : "never shown") << " after " << watched.waited.count()
             << " ms, the longest round trip " << watched.longest.count() << " ms, the last answer "
             << described(watched.last);
}

// The log the program leaves at its exit, once written; "" when none is
// within 90 s.
std::string log_at_exit(const Desktop& desktop) {
  std::string log;
  eventually([&] { return !(log = desktop.exit_log()).empty(); }, 90s);
  return log;
}

// Starts timing the page's own thread: the longest its timer of 20 ms came
// late since the last look (`held`).
void time_the_page(Session& page) {
  page.script(
      "const probe = {longest: 0, last: performance.now()}; window.pageHeld = probe;"
      "setInterval(() => { const now = performance.now();"
      "  probe.longest = Math.max(probe.longest, now - probe.last - 20); probe.last = now }, 20); return 0");
}

long held(Session& page) {
  const auto longest = page.script(
      "const p = window.pageHeld; if (!p) return -1;"
      "const l = p.longest; p.longest = 0; return Math.round(l)");
  return longest.is_number() ? longest.get<long>() : -1;
}

// The figures of a watch, for the test's output; `held_for` when the page
// was timed (a hidden window's timers run once a second, so a window's first
// moments are not).
void tell(const std::string& what, const Watched& watched, long held_for = -1) {
  std::cout << "[ figures  ] " << what << ": " << (watched.shown ? "shown" : "never shown") << " after "
            << watched.waited.count() << " ms, the longest round trip " << watched.longest.count() << " ms";
  if (held_for >= 0) std::cout << ", the page's thread held up to " << held_for << " ms";
  std::cout << "\n";
}

// Runs `check` (a script body that answers null until what it waits for is
// there) every 100 ms, timing each round trip, until it answers something
// else or `limit` has passed.
Watched watch(Session& page, const std::string& check, std::chrono::seconds limit = 120s) {
  Watched watched;
  const auto started = std::chrono::steady_clock::now();
  const auto until = started + limit;
  const auto finish = [&] {
    watched.waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    return watched;
  };
  while (std::chrono::steady_clock::now() < until) {
    const auto asked = std::chrono::steady_clock::now();
    watched.last = page.script(check);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    watched.longest = std::max(watched.longest, took);
    const bool failed =
        watched.last.is_object() && (watched.last.contains("script_error") || watched.last.contains("error"));
    if (failed) return finish();  // the session is gone with its web process
    if (!watched.last.is_null()) {
      watched.shown = true;
      return finish();
    }
    std::this_thread::sleep_for(100ms);
  }
  return finish();
}

// A screen pixel as "r,g,b".
std::string colour_at(const Desktop& desktop, const fs::path& shot, int x, int y) {
  desktop.run("import -window root " + shot.string());
  return trimmed(desktop.run("convert " + shot.string() + " -format '%[fx:int(255*p{" + std::to_string(x) +
                             "," + std::to_string(y) + "}.r+0.5)],%[fx:int(255*p{" + std::to_string(x) + "," +
                             std::to_string(y) + "}.g+0.5)],%[fx:int(255*p{" + std::to_string(x) + "," +
                             std::to_string(y) + "}.b+0.5)]' info:"));
}

// Whether "r,g,b" lies within 40 of each channel of the colour.
bool near_colour(const std::string& shown, int r, int g, int b) {
  int got[3] = {-1, -1, -1};
  if (std::sscanf(shown.c_str(), "%d,%d,%d", &got[0], &got[1], &got[2]) != 3) return false;
  return std::abs(got[0] - r) <= 40 && std::abs(got[1] - g) <= 40 && std::abs(got[2] - b) <= 40;
}

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

Box box_of(const nlohmann::json& value) {
  if (!value.is_object() || !value.contains("width")) return {};
  return {int(value["x"].get<double>()), int(value["y"].get<double>()), int(value["width"].get<double>()),
          int(value["height"].get<double>())};
}

// The light table's card, full screen, once it shows a picture of its own
// (not the error picture): its rectangle on the screen; else null.
const std::string card_shown =
    "const card = document.querySelector('.myCard');"
    "const shown = card && [...card.querySelectorAll('.myImage')].find((e) => e.style.display === 'block');"
    "if (!shown || shown.src?.startsWith('data:') || innerWidth !== screen.width) return null;"
    "const r = card.getBoundingClientRect(); return {x: r.x, y: r.y, width: r.width, height: r.height}";

// The preview's picture, once it shows: the window's client rectangle on the
// screen (the picture fills it); else null.
const std::string preview_shown =
    "const shown = document.querySelector('.myPreview > .myImage');"
    "return shown ? {x: screenX, y: screenY, width: innerWidth, height: innerHeight} : null";

// The two halves of a picture on the screen, as "r,g,b" each: left and right
// across, else top and bottom.
std::pair<std::string, std::string> halves(const Desktop& desktop, const Box& box, bool across) {
  const fs::path shot = desktop.home().parent_path() / "halves.png";
  if (across) {
    return {colour_at(desktop, shot, box.x + box.width / 4, box.y + box.height / 2),
            colour_at(desktop, shot, box.x + box.width * 3 / 4, box.y + box.height / 2)};
  }
  return {colour_at(desktop, shot, box.x + box.width / 2, box.y + box.height / 4),
          colour_at(desktop, shot, box.x + box.width / 2, box.y + box.height * 3 / 4)};
}

// What the two pictures show: the PNG red on its left and blue on its right,
// the JPEG green above and magenta below.
struct Halves {
  bool across;
  int first[3];
  int second[3];
};
constexpr Halves png_halves{true, {255, 0, 0}, {0, 0, 255}};
constexpr Halves jpeg_halves{false, {0, 255, 0}, {255, 0, 255}};

// Whether the screen shows the picture's two halves in the box, within 30 s
// (a picture shown on the page reaches the screen a frame or two later).
testing::AssertionResult shows(const Desktop& desktop, const Box& box, const Halves& expected) {
  std::pair<std::string, std::string> seen;
  const bool right = eventually(
      [&] {
        seen = halves(desktop, box, expected.across);
        return near_colour(seen.first, expected.first[0], expected.first[1], expected.first[2]) &&
               near_colour(seen.second, expected.second[0], expected.second[1], expected.second[2]);
      },
      30s);
  if (right) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the screen shows " << seen.first << " and " << seen.second;
}

// A click on the preview lays the table over it.
void expand_the_preview(const Desktop& desktop, const std::string& window) {
  desktop.run("xdotool windowactivate --sync " + window + " mousemove --window " + window +
              " 100 100 click 1");
}

// Lays the table over the preview of the picture the window of `page` was
// started with, as a click does, once the preview shows it: the window in
// `window`.
testing::AssertionResult table_over_the_preview(const Desktop& desktop, Session& page, std::string& window) {
  window = the_window(desktop);
  if (window.empty()) return testing::AssertionFailure() << "no window: " << desktop.launch_logs();
  if (!watch(page, preview_shown).shown) return testing::AssertionFailure() << "the preview never showed";
  expand_the_preview(desktop, window);
  if (!watch(page, card_shown).shown) return testing::AssertionFailure() << "the table never showed";
  return testing::AssertionSuccess();
}

// The pixels of the picture the preview or the table's card shows, and the
// device pixels it is shown at: {tag, width, height, shownWidth,
// shownHeight, images}, `images` counting the page's image elements that
// hold a picture's bytes (a blob); null while neither shows a picture of
// its own.
const std::string shown_pixels =
    "const card = document.querySelector('.myCard');"
    "const shown = card ? [...card.querySelectorAll('.myImage')].find((e) => e.style.display === 'block')"
    "  : document.querySelector('.myPreview > .myImage');"
    "if (!shown || shown.src?.startsWith('data:')) return null;"
    "const r = (card ?? shown.parentElement).getBoundingClientRect(), ratio = devicePixelRatio || 1;"
    "return {tag: shown.tagName, width: shown.width, height: shown.height,"
    "  shownWidth: Math.round(r.width * ratio), shownHeight: Math.round(r.height * ratio),"
    "  images: [...document.images].filter((i) => i.src.startsWith('blob:')).length}";

struct Pixels {
  std::string tag;
  int width = 0, height = 0;              // the picture's own pixels
  int shown_width = 0, shown_height = 0;  // what it is shown at
  int images = 0;
};

Pixels pixels_of(const nlohmann::json& value) {
  if (!value.is_object() || !value.contains("tag")) return {};
  return {value["tag"].get<std::string>(), value["width"].get<int>(),       value["height"].get<int>(),
          value["shownWidth"].get<int>(),  value["shownHeight"].get<int>(), value["images"].get<int>()};
}

std::ostream& operator<<(std::ostream& out, const Pixels& pixels) {
  return out << pixels.tag << " of " << pixels.width << "x" << pixels.height << " shown at "
             << pixels.shown_width << "x" << pixels.shown_height << ", " << pixels.images
             << " image elements holding a picture's bytes";
}

// A script body that answers the shown pixels (shown_pixels) once a canvas
// holds at least the device pixels it is shown at, within a few: the core
// has drawn it at the size shown. `beyond` asks for more than that spread.
std::string drawn_at_shown_size(int beyond = 0) {
  return "const p = (() => {" + shown_pixels +
         "})();"
         "if (!p || p.tag !== 'CANVAS' || p.width + p.height <= " +
         std::to_string(beyond) +
         ") return null;"
         "return p.width + p.height + 4 >= p.shownWidth + p.shownHeight ? p : null";
}

// The log's load rows of `path`, each split into its cells.
std::vector<std::vector<std::string>> load_rows(const std::string& log, const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream cells(line);
    std::vector<std::string> row;
    for (std::string cell; cells >> cell;) row.push_back(cell);
    if (row.size() > 15 && row[2] == "load" && line.find(" " + path) != std::string::npos)
      rows.push_back(row);
  }
  return rows;
}

// A drawing of 300 x 200, red on its left and blue on its right.
void write_drawing(const fs::path& path) {
  std::ofstream(path) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"200\">"
                         "<rect width=\"150\" height=\"200\" fill=\"#f00\"/>"
                         "<rect x=\"150\" width=\"150\" height=\"200\" fill=\"#00f\"/></svg>\n";
}

TEST(TablePictures, two_large_pictures_open_on_the_table_from_the_sheet_while_the_page_answers) {
  LargePictures pictures;
  NEED(pictures.desktop);
  ASSERT_TRUE(pictures.made) << "python3 and vips make the pictures";
  Session page(pictures.desktop, {});
  NEED(page);
  ASSERT_TRUE(eventually([&] {
    return page.script(
               "return [...document.querySelectorAll('.myWelcomeButton')].some((b) => b.textContent === "
               "'Desktop' && b.offsetParent !== null)") == true;
  })) << "no welcome text";
  time_the_page(page);
  page.script(
      "[...document.querySelectorAll('.myWelcomeButton')].find((b) => b.textContent === 'Desktop').click();"
      "return 0");
  const std::string cell = "document.querySelector('[data-path$=\"/large-16384.png\"]')";
  ASSERT_TRUE(eventually([&] { return page.script("return " + cell + " !== null") == true; }))
      << page.script("return document.querySelector('.mySheet')?.innerText ?? 'no sheet'");

  page.script(cell + ".dispatchEvent(new MouseEvent('dblclick', {bubbles: true})); return 0");
  const Watched png = watch(page, card_shown);
  tell("the PNG on the table from the sheet", png, held(page));
  EXPECT_TRUE(png.shown) << png;
  EXPECT_LE(png.longest, answer_within) << png;
  if (png.shown) {
    EXPECT_TRUE(shows(pictures.desktop, box_of(png.last), png_halves));
  }

  // The JPEG comes before it by name.
  pictures.desktop.run("xdotool key Prior");
  const Watched jpeg = watch(page,
                             "const caption = document.querySelector('.myCaption')?.textContent ?? '';"
                             "if (!caption.startsWith(" +
                                 nlohmann::json(pictures.jpeg()).dump() + ")) return null;" + card_shown);
  tell("the JPEG on the table, flipped to", jpeg, held(page));
  EXPECT_TRUE(jpeg.shown) << jpeg;
  EXPECT_LE(jpeg.longest, answer_within) << jpeg;
  if (jpeg.shown) {
    EXPECT_TRUE(shows(pictures.desktop, box_of(jpeg.last), jpeg_halves));
  }
  EXPECT_EQ(page.close_through_the_page(), "");
  const std::string log = log_at_exit(pictures.desktop);
  ASSERT_FALSE(log.empty()) << "no log at exit";
  EXPECT_EQ(log.find("answered nothing"), std::string::npos) << log;
}

TEST(TablePictures, a_large_picture_opened_with_the_window_shows_in_it_while_the_page_answers) {
  LargePictures pictures;
  NEED(pictures.desktop);
  ASSERT_TRUE(pictures.made) << "python3 and vips make the pictures";
  for (const auto& [path, halves_of] :
       {std::pair{pictures.png(), png_halves}, std::pair{pictures.jpeg(), jpeg_halves}}) {
    SCOPED_TRACE(path);
    Session page(pictures.desktop, {path});
    NEED(page);
    const Watched shown = watch(page, preview_shown);
    tell(fs::path(path).filename().string() + " opened with its window", shown);
    EXPECT_TRUE(shown.shown) << shown;
    EXPECT_LE(shown.longest, answer_within) << shown;
    // The window shows the picture whole.
    std::vector<std::string> windows;
    EXPECT_TRUE(eventually([&] { return !(windows = pictures.desktop.visible_windows("Vamu")).empty(); }))
        << "the window never showed";
    if (shown.shown && !windows.empty()) {
      EXPECT_TRUE(shows(pictures.desktop, box_of(page.script(preview_shown)), halves_of));
    }
    page.close_window();
  }
}

TEST(TablePictures, the_picture_on_the_table_is_in_the_engine_until_painted_and_an_animation_while_it_shows) {
  struct Case {
    const char* name;
    bool named;  // by the ending, as the picture in the engine
  };
  for (const Case& c : {Case{"b-animated.gif", true}, Case{"a-still.png", false}}) {
    SCOPED_TRACE(c.name);
    PicturesHome home;
    NEED(home.desktop);
    const Desktop& desktop = home.desktop;
    const fs::path& folder = home.folder;
    desktop.run("convert -size 400x300 xc:teal '" + (folder / "a-still.png").string() +
                "' && convert -delay 20 -size 300x200 xc:red xc:blue -loop 0 '" +
                (folder / "b-animated.gif").string() + "'");
    ASSERT_TRUE(fs::exists(folder / "b-animated.gif")) << "ImageMagick makes the pictures";
    const std::string path = (folder / c.name).string();
    Session page(home.desktop, {path});
    NEED(page);
    std::string window;
    ASSERT_TRUE(table_over_the_preview(desktop, page, window));
    // The table tells the core it painted a still picture a moment after two
    // frames; an animation stays in the engine however long it is shown.
    std::this_thread::sleep_for(5s);
    const auto before = page.web_processes();
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(::kill(before[0], SIGKILL), 0);
    EXPECT_TRUE(eventually([&] {
      const auto now = page.web_processes();
      return now.size() == 1 && now[0] != before[0];
    })) << "no page started again";
    desktop.run("xdotool windowactivate --sync " + window + " key --clearmodifiers alt+F4 2>/dev/null");
    const std::string log = log_at_exit(desktop);
    ASSERT_FALSE(log.empty()) << "no log at exit";
    EXPECT_NE(log.find("window: the web view of window-1 ended"), std::string::npos) << log;
    EXPECT_EQ(log.find("ended while it drew " + path) != std::string::npos, c.named) << log;
  }
}

TEST(TablePictures, a_drawing_is_drawn_by_the_core_at_the_size_shown_and_again_sharper_when_zoomed_in) {
  PicturesHome home;
  NEED(home.desktop);
  Desktop& desktop = home.desktop;
  const std::string path = (home.folder / "drawing.svg").string();
  write_drawing(path);
  Session page(desktop, {path});
  NEED(page);
  const std::string window = the_window(desktop);
  ASSERT_FALSE(window.empty()) << desktop.launch_logs();

  // The preview, a window of twice the drawing's size, has it drawn at the
  // size the window shows it, past its own.
  const Watched preview = watch(page, drawn_at_shown_size(), 60s);
  const Pixels previewed = pixels_of(preview.last);
  tell("the drawing in its own window", preview);
  std::cout << "[ figures  ] the preview shows " << pixels_of(page.script(shown_pixels)) << "\n";
  EXPECT_TRUE(preview.shown) << preview;
  EXPECT_GT(previewed.width, 300) << previewed;
  EXPECT_EQ(previewed.images, 0) << previewed;
  EXPECT_LE(preview.longest, answer_within) << preview;

  expand_the_preview(desktop, window);
  const Watched table =
      watch(page, "if (!document.querySelector('.myCard')) return null;" + drawn_at_shown_size(), 60s);
  const Pixels before = pixels_of(table.last);
  tell("the drawing on the table", table);
  std::cout << "[ figures  ] the table shows " << pixels_of(page.script(shown_pixels)) << "\n";
  ASSERT_TRUE(table.shown) << table << "; the table shows " << pixels_of(page.script(shown_pixels));
  EXPECT_EQ(before.images, 0) << before;

  // Four notches in.
  desktop.run("xdotool windowactivate --sync " + window + " key --clearmodifiers equal equal equal equal");
  const Watched zoomed = watch(page, drawn_at_shown_size(before.width + before.height + 10), 60s);
  const Pixels after = pixels_of(zoomed.last);
  tell("the drawing zoomed in four notches", zoomed);
  std::cout << "[ figures  ] zoomed in, the table shows " << pixels_of(page.script(shown_pixels)) << "\n";
  EXPECT_TRUE(zoomed.shown) << zoomed << "; the table shows " << pixels_of(page.script(shown_pixels));
  EXPECT_GT(after.width, before.width) << before << " then " << after;
  EXPECT_GT(after.height, before.height) << before << " then " << after;
  // At the size shown, not past it.
  EXPECT_LE(after.width + after.height, after.shown_width + after.shown_height + 4) << after;
  EXPECT_EQ(after.images, 0) << after;
  EXPECT_LE(zoomed.longest, answer_within) << zoomed;

  // The page never read the drawing's bytes: the core drew it, each time.
  EXPECT_EQ(page.close_through_the_page(), "");
  const std::string log = log_at_exit(desktop);
  ASSERT_FALSE(log.empty()) << "no log at exit";
  const auto rows = load_rows(log, path);
  ASSERT_FALSE(rows.empty()) << log;
  for (const auto& row : rows) {
    EXPECT_TRUE(row[13] == "0" || row[13] == "-") << "the page read " << row[13] << " bytes of it\n" << log;
  }
  EXPECT_NE(log.find(path + "  native"), std::string::npos) << log;
  EXPECT_NE(log.find(path + "  drawn again at "), std::string::npos) << log;
}

TEST(TablePictures, a_heavy_drawing_is_refused_with_its_reason_on_the_table_while_the_page_answers) {
  PicturesHome home("information = true\n");
  NEED(home.desktop);
  Desktop& desktop = home.desktop;
  const std::string photo = (home.folder / "a-still.png").string();
  const std::string drawing = (home.folder / "heavy-filters-valid.svg").string();
  desktop.run("convert -size 400x300 xc:teal '" + photo + "'");
  ASSERT_TRUE(fs::exists(photo)) << "ImageMagick makes the photograph";
  fs::copy_file(shared_fixtures("drawings") / "heavy-filters-valid.svg", drawing);
  Session page(desktop, {photo});
  NEED(page);
  std::string window;
  ASSERT_TRUE(table_over_the_preview(desktop, page, window));
  const auto processes = page.web_processes();
  ASSERT_EQ(processes.size(), 1u);

  // The drawing comes after the photograph by name.
  desktop.run("xdotool windowactivate --sync " + window + " key --clearmodifiers Next");
  const Watched refused =
      watch(page,
            "const caption = document.querySelector('.myCaption')?.textContent ?? '';"
            "const information = document.querySelector('.myInformation')?.textContent ?? '';"
            "return caption.startsWith(" +
                nlohmann::json(drawing).dump() +
                ") && information.startsWith('could not be shown') ? information : null",
            120s);
  tell("the heavy drawing on the table", refused);
  EXPECT_TRUE(refused.shown) << refused << "; the table says "
                             << page.script(
                                    "return [...document.querySelectorAll('.myCaption, .myInformation')]"
                                    ".map((e) => e.textContent).join(' / ')");
  EXPECT_LE(refused.longest, answer_within) << refused;
  const std::string information = refused.last.is_string() ? refused.last.get<std::string>() : "";
  std::cout << "[ figures  ] the information panel: " << information.substr(0, information.find('\n'))
            << "\n";
  EXPECT_TRUE(std::regex_search(
      information,
      std::regex("^could not be shown: thumbnail: " + std::regex_replace(drawing, std::regex("[.]"), "[.]") +
                 ": took longer than [0-9]+ s to draw\n")))
      << information;
  EXPECT_TRUE(no_ending_for(page, 3s, 30s)) << "a web process ended";
  EXPECT_EQ(page.web_processes(), processes) << "a web process ended";
  desktop.run("xdotool windowactivate --sync " + window + " key --clearmodifiers alt+F4 2>/dev/null");
  const std::string log = log_at_exit(desktop);
  ASSERT_FALSE(log.empty()) << "no log at exit";
  EXPECT_EQ(log.find("window: the web view of"), std::string::npos) << log;
}

}  // namespace
}  // namespace e2e
