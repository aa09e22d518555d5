// Drawings and the pictures the web engine shows itself, on the contact
// sheet beside good photographs. Drawings are the core's to draw: whatever
// one holds or costs, no web process ends, the page answers within 3 s all
// the while, and the drawing is drawn or counted as not loaded with the
// core's reason. A picture the engine does draw is in the engine, for the
// core, until it is painted on the screen and while it animates there, so
// that an ending names it.
//
// VAMU_E2E_PROGRAM runs another copy of the program (the one installed
// before a change, for its figures).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "desktop/core/e2e/harness.h"
#include "desktop/core/e2e/sheet_watch.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

constexpr std::uint64_t mebibyte = 1024 * 1024;

void use_asked_program(Desktop& desktop) {
  if (const char* program = std::getenv("VAMU_E2E_PROGRAM")) desktop.use_program(program);
}

// A window on the Desktop folder, with the log recorded.
struct SheetWindow {
  Desktop desktop;
  fs::path folder = desktop.home() / "Desktop";
  std::unique_ptr<Session> page;
  std::string window;

  SheetWindow() {
    use_asked_program(desktop);
    fs::create_directories(folder);
    std::ofstream(desktop.home() / "vamu.toml") << "[log]\nrecord = true\n";
  }
  // Starts the program and opens the folder; false when it never shows it.
  bool open() {
    page = std::make_unique<Session>(desktop, std::vector<std::string>{});
    if (!page->ready()) return false;
    window = the_window(desktop);
    return !window.empty() && open_desktop(*page) && eventually([&] { return titled(desktop, "Desktop"); });
  }
};

// Where the sheet stands with `paths`, as one script round trip answers it:
// which are drawn (a painted canvas, a sized image), which have left the
// flow, and how many the Desktop's bucket captions count as not loaded.
struct SheetState {
  std::vector<std::string> drawn;
  std::vector<std::string> left_out;
  int not_loaded = 0;
  bool answered = false;
};

SheetState sheet_state(Session& page, const std::vector<std::string>& paths) {
  const auto answer = page.script(
      "const paths = " + nlohmann::json(paths).dump() +
      ";"
      "const cells = new Map([...document.querySelectorAll('[data-path]')].map((c) => [c.dataset.path, c]));"
      "const captions = [...document.querySelectorAll('.myBucketCaption')].map((c) => c.textContent)"
      "  .filter((t) => t.includes('/Desktop '));"
      "return {"
      "  drawn: paths.filter((p) => cells.get(p)?.querySelector('canvas[style], img[style]')),"
      "  leftOut: captions.length > 0 ? paths.filter((p) => !cells.has(p)) : paths,"
      "  notLoaded: captions.reduce((n, t) => n + Number(/\\((\\d+) did not load\\)/.exec(t)?.[1] ?? 0), 0),"
      "}");
  SheetState state;
  if (!answer.is_object() || !answer.contains("drawn")) return state;
  state.drawn = as<std::vector<std::string>>(answer["drawn"]);
  state.left_out = as<std::vector<std::string>>(answer["leftOut"]);
  state.not_loaded = as<int>(answer["notLoaded"]);
  state.answered = true;
  return state;
}

// Pages down to the end and brings the cell of `path` into the middle of the
// view: the page's end holds the folders the pager reads after this one.
void page_down_to(SheetWindow& sheet, const std::string& path) {
  sheet.desktop.run("xdotool windowactivate --sync " + sheet.window + " key End 2>/dev/null");
  sheet.page->script("document.querySelector('[data-path=' + CSS.escape(" + nlohmann::json(path).dump() +
                     ") + ']')?.scrollIntoView({block: 'center'}); return 0");
}

// Asks where the sheet stands every 250 ms until each path is drawn or left
// out, and the captions count every one left out, or `limit` has passed;
// each question times the page's answer.
struct Watched {
  bool settled = false;
  std::chrono::milliseconds slowest{0};
  int unanswered = 0;
  SheetState last;
};

Watched watch_until_settled(Session& page, const std::vector<std::string>& paths,
                            std::chrono::seconds limit) {
  Watched watched;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    const auto asked = std::chrono::steady_clock::now();
    watched.last = sheet_state(page, paths);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    watched.slowest = std::max(watched.slowest, took);
    if (!watched.last.answered) watched.unanswered += 1;
    const auto& [drawn, left_out, not_loaded, answered] = watched.last;
    if (answered && drawn.size() + left_out.size() == paths.size() &&
        static_cast<int>(left_out.size()) == not_loaded) {
      watched.settled = true;
      return watched;
    }
    std::this_thread::sleep_for(250ms);
  }
  return watched;
}

// How the log's last thumb row of `path` says it was made: its hit
// ("native", "img", "page"), or "refused, {reason}".
std::string outcome_of(const std::string& log, const std::string& path) {
  std::string outcome = "no thumb row";
  for (const auto& [number, row] : lines_with(log, " " + path)) {
    std::istringstream cells(row);
    std::string window, time, what, seq, index, dir, hit;
    cells >> window >> time >> what >> seq >> index >> dir >> hit;
    if (what != "thumb") continue;
    const auto after = row.find(" " + path) + path.size() + 1;
    const std::string note = row.substr(std::min(row.size(), row.find_first_not_of(' ', after)));
    outcome = hit == "refused" ? "refused, " + note : hit;
  }
  return outcome;
}

// What every drawing scenario must show, from the watch and the log: no web
// process ended, the page answered within 3 s throughout, the photographs
// were drawn, and each drawing was drawn by the core or refused with the
// core's reason, counted as not loaded.
void expect_drawn_or_refused_by_the_core(const Watched& watched, const std::string& log,
                                         const std::vector<std::string>& photos,
                                         const std::vector<std::string>& drawings) {
  EXPECT_TRUE(watched.settled) << "the sheet never settled: " << watched.last.drawn.size() << " drawn, "
                               << watched.last.left_out.size() << " left out, " << watched.last.not_loaded
                               << " counted as not loaded";
  EXPECT_EQ(watched.unanswered, 0) << "the page did not answer " << watched.unanswered << " times";
  EXPECT_LE(watched.slowest, 3s) << "the page took " << watched.slowest.count() << " ms to answer";
  EXPECT_TRUE(lines_with(log, "window: the web view of").empty()) << "the web view ended:\n" << log;
  for (const std::string& photo : photos) {
    EXPECT_TRUE(thumb_after(log, 0, photo, " page ")) << photo << " was not drawn\n" << log;
  }
  for (const std::string& drawing : drawings) {
    const bool drawn = thumb_after(log, 0, drawing, " native ");
    const bool refused = thumb_after(log, 0, drawing, " refused ") &&
                         thumb_after(log, 0, drawing, "  thumbnail: " + drawing + ": ");
    EXPECT_TRUE(drawn || refused) << drawing << " was neither drawn nor refused by the core\n" << log;
    std::cout << fs::path(drawing).filename().string() << ": " << outcome_of(log, drawing) << "\n";
    EXPECT_FALSE(thumb_after(log, 0, drawing, "the web view ended while drawing it")) << log;
  }
}

// Watches the sheet settle with `paths`, then has `s` show the settings and
// closes the window: answers the watch and the log, checked as every drawing
// scenario is (expect_drawn_or_refused_by_the_core).
std::pair<Watched, std::string> watched_and_closed(SheetWindow& sheet, const std::string& what,
                                                   const std::vector<std::string>& paths) {
  const Watched watched = watch_until_settled(*sheet.page, paths, 240s);
  std::cout << what << ": the page answered in " << watched.slowest.count() << " ms at most, "
            << watched.unanswered << " times not at all\n";
  EXPECT_TRUE(titled(sheet.desktop, "Desktop")) << "the window left its folder";
  const auto took = answers_s(sheet.desktop, sheet.window);
  EXPECT_GE(took.count(), 0) << "s never showed the settings view";
  std::cout << what << ": s answered in " << took.count() << " ms\n";
  std::string log = closed_log(sheet.desktop, sheet.window);
  EXPECT_FALSE(log.empty()) << "the window left no log";
  return {watched, std::move(log)};
}

// The drawings and the bitmap that took a window away, held it, or were
// refused though valid (shared/fixtures/drawings/).
std::vector<std::string> drawing_fixtures() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(shared_fixtures("drawings"), error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Drawings : public testing::TestWithParam<std::string> {};

// Each beside twelve photographs, sorted among them.
TEST_P(Drawings, beside_twelve_photographs_each_is_drawn_or_refused_and_the_window_goes_on) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg makes the photographs; it is missing";
  const std::string name = GetParam();
  SheetWindow sheet;
  ASSERT_TRUE(!sheet.desktop.ready() || make_photographs(sheet.folder));
  const fs::path picture = sheet.folder / ("photo-06-" + name);
  fs::copy_file(shared_fixtures("drawings") / name, picture);
  ASSERT_TRUE(sheet.open()) << "the sheet never showed the folder";
  NEED(*sheet.page);
  auto paths = photographs(sheet.folder);
  paths.push_back(picture.string());
  const auto [watched, log] = watched_and_closed(sheet, name, paths);
  if (picture.extension() == ".bmp") {
    // A valid bitmap the engine cannot decode is drawn by the core's reader.
    expect_drawn_or_refused_by_the_core(watched, log, paths, {});
    EXPECT_EQ(watched.last.not_loaded, 0) << log;
  } else {
    expect_drawn_or_refused_by_the_core(watched, log, photographs(sheet.folder), {picture.string()});
  }
}

INSTANTIATE_TEST_SUITE_P(Each, Drawings, testing::ValuesIn(drawing_fixtures()),
                         [](const testing::TestParamInfo<std::string>& fixture) {
                           std::string name = fixture.param;
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Drawings);

// Standard base64, for a picture inside a drawing.
std::string base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - at);
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      word = (word << 8) | (k < n ? static_cast<unsigned char>(bytes[at + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) text += k <= n ? digits[(word >> (18 - 6 * k)) & 63] : '=';
  }
  return text;
}

// Twenty drawings that each hold the animated PNG that ends the engine as a
// data: image (a comment with its number makes each file distinct), beside
// twelve photographs.
TEST(SheetDrawings, twenty_drawings_that_each_hold_a_picture_that_ends_the_engine_end_no_web_process) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg makes the photographs; it is missing";
  const fs::path crasher = shared_fixtures("engine-crashers") / "syntax_num_frames_invalid.png";
  if (!fs::exists(crasher)) GTEST_SKIP() << "the engine crashers are not at " << crasher.parent_path();
  SheetWindow sheet;
  ASSERT_TRUE(!sheet.desktop.ready() || make_photographs(sheet.folder));
  const std::string png = base64(read_file(crasher));
  std::vector<std::string> drawings;
  for (int i = 1; i <= 20; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "photo-06-wrapper-%02d.svg", i);
    drawings.push_back((sheet.folder / name).string());
    std::ofstream(drawings.back())
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"64\" height=\"64\"><!-- wrapper "
        << i << " --><image width=\"64\" height=\"64\" xlink:href=\"data:image/png;base64," << png
        << "\"/></svg>\n";
  }
  ASSERT_TRUE(sheet.open()) << "the sheet never showed the folder";
  NEED(*sheet.page);
  auto paths = photographs(sheet.folder);
  paths.insert(paths.end(), drawings.begin(), drawings.end());
  const auto [watched, log] = watched_and_closed(sheet, "twenty wrappers", paths);
  expect_drawn_or_refused_by_the_core(watched, log, photographs(sheet.folder), drawings);
}

// The drawing that holds the OS/2 bitmap the engine ends on, after 240
// photographs: paged down to, it is drawn or refused like any other.
TEST(SheetDrawings, a_drawing_after_240_photographs_paged_down_to_ends_no_web_process) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg makes the photographs; it is missing";
  SheetWindow sheet;
  ASSERT_TRUE(!sheet.desktop.ready() || make_photographs(sheet.folder, "", 240));
  const fs::path drawing = sheet.folder / "photo-241-embeds-os2-bitmap.svg";
  fs::copy_file(shared_fixtures("drawings") / "embeds-os2-bitmap.svg", drawing);
  ASSERT_TRUE(sheet.open()) << "the sheet never showed the folder";
  NEED(*sheet.page);
  const auto photos = photographs(sheet.folder, "", 240);
  ASSERT_TRUE(eventually([&] { return sheet_state(*sheet.page, photos).drawn.size() > 12; }, 120s))
      << "the first photographs were never drawn";
  page_down_to(sheet, drawing.string());
  auto paths = photos;
  paths.push_back(drawing.string());
  const auto [watched, log] = watched_and_closed(sheet, "after 240 photographs", paths);
  expect_drawn_or_refused_by_the_core(watched, log, photos, {drawing.string()});
}

// The most the page's web process holds while `watch` runs, sampled every
// 50 ms: a decode of a gigabyte may last a fraction of a second.
template <typename Watch>
std::uint64_t web_process_peak(Session& page, Watch&& watch) {
  std::atomic<bool> done = false;
  std::atomic<std::uint64_t> most = 0;
  std::thread sampler([&] {
    while (!done) {
      most = std::max<std::uint64_t>(most, web_process_bytes(page));
      std::this_thread::sleep_for(50ms);
    }
  });
  watch();
  done = true;
  sampler.join();
  return most;
}

// Two copies of each of the two large pictures (a 16384 x 16384 PNG, a
// 100-megapixel JPEG: a gigabyte and 400 MB decoded) among twelve
// photographs: the core draws their tiles, so that the web process never
// holds one decoded whole and the page answers within 3 s all the while.
TEST(SheetPictures, very_large_pictures_beside_photographs_are_drawn_by_the_core_and_keep_the_web_process_small) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg makes the photographs; it is missing";
  SheetWindow sheet;
  std::vector<std::string> large;
  if (sheet.desktop.ready()) {
    ASSERT_TRUE(make_photographs(sheet.folder));
    const fs::path made = sheet.desktop.home() / "large";
    ASSERT_NE(sheet.desktop
                  .run("python3 " VAMU_SOURCE_DIR "/desktop/core/e2e/fixtures/make_large_pictures.py '" +
                       made.string() + "' 2>&1")
                  .find("made "),
              std::string::npos)
        << "python3 and vips make the pictures";
    for (const std::string copy : {"a", "b"}) {
      for (const std::string name : {"large-16384.png", "large-100mp.jpg"}) {
        large.push_back((sheet.folder / ("photo-06-" + copy + "-" + name)).string());
        fs::copy_file(made / name, large.back());
      }
    }
  }
  ASSERT_TRUE(sheet.open()) << "the sheet never showed the folder";
  NEED(*sheet.page);
  const std::uint64_t before = web_process_bytes(*sheet.page);
  auto paths = photographs(sheet.folder);
  paths.insert(paths.end(), large.begin(), large.end());
  Watched watched;
  const std::uint64_t most = web_process_peak(*sheet.page, [&] { watched = watch_until_settled(*sheet.page, paths, 240s); });
  std::cout << "large pictures: the web process held " << before / mebibyte << " MB with the page open, "
            << most / mebibyte << " MB at most while the sheet filled; the page answered in "
            << watched.slowest.count() << " ms at most\n";
  EXPECT_TRUE(watched.settled) << watched.last.drawn.size() << " drawn, " << watched.last.left_out.size()
                               << " left out";
  EXPECT_EQ(watched.last.not_loaded, 0);
  EXPECT_EQ(watched.unanswered, 0);
  EXPECT_LE(watched.slowest, 3s) << "the page took " << watched.slowest.count() << " ms to answer";
  // One of the pictures decoded whole is 400 MB at the least.
  EXPECT_LT(most, before + 384 * mebibyte) << "the web process grew by " << (most - before) / mebibyte << " MB";
  const auto took = answers_s(sheet.desktop, sheet.window);
  EXPECT_GE(took.count(), 0) << "s never showed the settings view";
  const std::string log = closed_log(sheet.desktop, sheet.window);
  EXPECT_TRUE(lines_with(log, "window: the web view of").empty()) << "the web view ended:\n" << log;
  for (const std::string& picture : large) EXPECT_TRUE(thumb_after(log, 0, picture, " native ")) << picture << "\n" << log;
}

// An animated GIF after 240 photographs: off screen it has no address, so
// nothing of it is in the engine; paged to, it is in the engine for as long
// as it animates there, and a web process that ends then (killed here)
// names it.
TEST(SheetPictures, an_animated_gif_is_in_the_engine_once_paged_to_and_while_it_animates_there) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg makes the pictures; it is missing";
  SheetWindow sheet;
  const fs::path gif = sheet.folder / "photo-241-moving.gif";
  if (sheet.desktop.ready()) {
    ASSERT_TRUE(make_photographs(sheet.folder, "", 240));
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=96x72:rate=5 -frames:v 60 '" +
                             gif.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
  }
  ASSERT_TRUE(sheet.open()) << "the sheet never showed the folder";
  NEED(*sheet.page);
  const auto photos = photographs(sheet.folder, "", 240);
  ASSERT_TRUE(eventually([&] { return sheet_state(*sheet.page, photos).drawn.size() > 12; }, 120s))
      << "the first photographs were never drawn";
  const std::string cell = "document.querySelector('[data-path=' + CSS.escape(" + nlohmann::json(gif).dump() + ") + ']')";
  EXPECT_EQ(sheet.page->script("return " + cell + "?.querySelector('img') ? 'an image' : 'none'"), "none")
      << "the GIF off screen was given to the engine";
  page_down_to(sheet, gif.string());
  ASSERT_TRUE(eventually([&] { return sheet.page->script("return Boolean(" + cell + "?.querySelector('img[style]'))") == true; }, 120s))
      << "the GIF paged to was never shown";
  std::this_thread::sleep_for(2s);  // painted, and animating
  const auto before = sheet.page->web_processes();
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(::kill(before[0], SIGKILL), 0);
  EXPECT_TRUE(eventually([&] {
    const auto now = sheet.page->web_processes();
    return now.size() == 1 && now[0] != before[0];
  })) << "no page started again";
  EXPECT_TRUE(eventually([&] { return titled(sheet.desktop, "Desktop"); })) << "the page never went back to its folder";
  EXPECT_GE(answers_s(sheet.desktop, sheet.window, 120s).count(), 0) << "s never showed the settings view";

  const std::string log = closed_log(sheet.desktop, sheet.window);
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(lines_with(log, given_up).empty()) << log;
  EXPECT_FALSE(lines_with(log, "window: the web view of window-1 ended while it drew " + gif.string()).empty()) << log;
}

}  // namespace
}  // namespace e2e
