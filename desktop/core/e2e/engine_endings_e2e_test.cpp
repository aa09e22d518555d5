// Pictures that end or hold the web engine, in a folder of good photographs
// on the contact sheet: the window lives on, on its folder, with its good
// thumbnails drawn and the bad picture counted as not loaded. Where a web
// process does end, the engine ends the WebDriver session with it, so the
// test then works the window as a person would, through X, and reads the
// log the program writes at its end.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "desktop/core/e2e/harness.h"
#include "desktop/core/e2e/sheet_watch.h"
#include "desktop/core/windows/page_restarts.h"
#include "desktop/core/windows/page_watchdog.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

fs::path engine_crashers() { return shared_fixtures("engine-crashers"); }

// Waits until the sheet has drawn the twelve photographs of the Desktop.
bool photographs_painted(Session& page) {
  return eventually(
      [&] {
        return page.script(
                   "const cells = [...document.querySelectorAll('[data-path]')].filter((c) => "
                   "c.dataset.path.includes('/Desktop/photo-'));"
                   "return cells.length === 12 && cells.every((c) => "
                   "c.querySelector('canvas')?.hasAttribute('style'))") == true;
      },
      120s);
}

// The same, and a moment more: the page tells the core of the drawn ones a
// moment after it paints them.
bool photographs_drawn(Session& page) {
  const bool drawn = photographs_painted(page);
  std::this_thread::sleep_for(3s);
  return drawn;
}

// The Desktop folder of twelve photographs, and settings that keep the log.
bool photographs_on_the_desktop(const Desktop& desktop) {
  std::ofstream(desktop.home() / "vamu.toml") << "[log]\nrecord = true\n";
  return !desktop.ready() || make_photographs(desktop.home() / "Desktop");
}

// The window, once its sheet shows the Desktop's photographs drawn; "" when
// it never did.
std::string photographs_shown(const Desktop& desktop, Session& page) {
  const std::string window = the_window(desktop);
  if (window.empty() || !open_desktop(page) || !photographs_drawn(page)) return {};
  return window;
}

// The milliseconds of the day of a core line's time ("core---- hh:mm:ss.ttt ...").
std::int64_t line_time_ms(const std::string& line) {
  const auto at = line.find("core---- ");
  if (at == std::string::npos || line.size() < at + 21) return -1;
  const std::string time = line.substr(at + 9, 12);
  return ((std::stoll(time.substr(0, 2)) * 60 + std::stoll(time.substr(3, 2))) * 60 +
          std::stoll(time.substr(6, 2))) *
             1000 +
         std::stoll(time.substr(9, 3));
}

// Ends the program's one web process and waits for the page that starts
// again in a new one; false when there was not one, or none started.
bool web_process_killed(const DrivenProgram& program) {
  const auto before = web_processes_under(program.program.pid);
  if (before.size() != 1 || ::kill(before[0], SIGKILL) != 0) return false;
  return eventually(
      [&] {
        const auto now = web_processes_under(program.program.pid);
        return now.size() == 1 && now[0] != before[0];
      },
      60s);
}

// "in 0.5 s", as the log writes a pause.
std::string pause_text(std::chrono::milliseconds pause) {
  std::ostringstream text;
  text << "in " << static_cast<double>(pause.count()) / 1000.0 << " s";
  return text.str();
}

// Each file beside twelve photographs, and the drawing alone too. The
// settings ask for the log.
TEST(EngineEndings, a_picture_that_ended_the_engine_beside_good_photographs_is_counted_as_not_loaded) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg makes the photographs; it is missing";
  if (!fs::exists(engine_crashers())) GTEST_SKIP() << "the engine crashers are not at " << engine_crashers();
  const struct {
    const char* name;
    bool with_photographs;
  } cases[] = {{"rgb24rle24.bmp", true},
               {"syntax_num_frames_invalid.png", true},
               {"s09-billion-laughs.svg", true},
               {"s09-billion-laughs.svg", false}};
  for (const auto& [name, with_photographs] : cases) {
    SCOPED_TRACE(std::string(name) + (with_photographs ? " beside photographs" : " alone"));
    Desktop desktop;
    const fs::path folder = desktop.home() / "Desktop";
    fs::create_directories(folder);
    ASSERT_TRUE(!desktop.ready() || !with_photographs || make_photographs(folder));
    const fs::path bad = folder / (std::string("photo-06-") + name);
    fs::copy_file(engine_crashers() / name, bad);
    std::ofstream(desktop.home() / "vamu.toml") << "[log]\nrecord = true\n";
    Session page(desktop, {});
    NEED(page);
    const std::string window = the_window(desktop);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(open_desktop(page));
    ASSERT_TRUE(eventually([&] { return titled(desktop, "Desktop"); }))
        << "the sheet never showed the folder";
    // The web process is watched for 45 s: its size, and the window on its
    // folder all along.
    std::uint64_t most = 0;
    const auto until = std::chrono::steady_clock::now() + 45s;
    while (std::chrono::steady_clock::now() < until) {
      most = std::max(most, web_process_bytes(page));
      std::this_thread::sleep_for(500ms);
    }
    std::cout << name << ": the web process took at most " << most / (1024 * 1024) << " MiB\n";
    EXPECT_LT(most, 1024ull * 1024 * 1024) << "the web process passed 1 GB";
    EXPECT_TRUE(titled(desktop, "Desktop")) << "the window left its folder";
    const auto caption = page.script(
        "return [...document.querySelectorAll('.myBucketCaption')].map((c) => c.textContent).find((t) => "
        "t.includes('/Desktop ')) ?? null");
    EXPECT_TRUE(caption.is_string() && as<std::string>(caption).find("(1 did not load)") != std::string::npos)
        << described(caption);
    const auto took = answers_s(desktop, window);
    EXPECT_GE(took.count(), 0) << "s never showed the settings view";
    std::cout << name << ": s answered in " << took.count() << " ms\n";

    const std::string log = closed_log(desktop, window);
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(lines_with(log, given_up).empty()) << log;
    EXPECT_TRUE(lines_with(log, "window: the web view of").empty()) << "the web view ended:\n" << log;
    for (const std::string& photo : with_photographs ? photographs(folder) : std::vector<std::string>{}) {
      EXPECT_TRUE(thumb_after(log, 0, photo, " page ")) << photo << " was not drawn\n" << log;
    }
    EXPECT_TRUE(thumb_after(log, 0, bad.string(), " refused ")) << log;
  }
}

// A fuzzer's kind of folder (fixtures/make_mutated_pictures.py): 900
// damaged JPEG, PNG, animated PNG, GIF, WebP and BMP files, and twelve
// photographs first among them. Together they ended the engine every time;
// the window goes on, on its folder, and draws the photographs again after
// the last ending.
TEST(EngineEndings, a_folder_of_mutated_pictures_leaves_a_usable_window) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg makes the pictures; it is missing";
  Desktop desktop;
  const fs::path folder = desktop.home() / "Desktop";
  if (desktop.ready()) {
    const std::string make = std::string("python3 ") + VAMU_SOURCE_DIR +
                             "/desktop/core/e2e/fixtures/make_mutated_pictures.py '" + folder.string() +
                             "' 900 2>&1";
    ASSERT_NE(desktop.run(make).find("made 900"), std::string::npos);
    ASSERT_TRUE(make_photographs(folder, "0-"));
  }
  std::ofstream(desktop.home() / "vamu.toml") << "[log]\nrecord = true\n";
  Session page(desktop, {});
  NEED(page);
  const std::string window = the_window(desktop);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(open_desktop(page));
  ASSERT_TRUE(eventually([&] { return titled(desktop, "Desktop"); })) << "the sheet never showed the folder";
  std::this_thread::sleep_for(45s);
  // A busy machine reaches the pictures that end the engine late: the
  // photographs are looked for once the page has gone a while without an
  // ending.
  EXPECT_TRUE(no_ending_for(page, 30s, 240s)) << "the web process kept ending";
  EXPECT_TRUE(eventually([&] { return titled(desktop, "Desktop"); }, 120s)) << "the window left its folder";
  EXPECT_GE(answers_s(desktop, window).count(), 0) << "s never showed the settings view";

  const std::string log = closed_log(desktop, window);
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(lines_with(log, given_up).empty()) << log;
  const std::size_t after = last_ending(log);
  std::cout << lines_with(log, "window: the web view of window-1 ended (").size() << " endings, "
            << lines_with(log, "so its page draws it again alone").size() << " suspects drawn again alone, "
            << lines_with(log, "so its page shows it as not loaded").size() << " refused\n";
  for (const std::string& photo : photographs(folder, "0-")) {
    EXPECT_TRUE(thumb_after(log, after, photo, " page ")) << photo << " was not drawn after the last ending\n"
                                                          << log;
  }
}

// The page tells the core of the pictures it hands to the engine; the test
// tells it the same of photographs already drawn, as though the engine were
// drawing them, and ends the web process. One in the engine alone is
// refused by the page that starts again, and named in the log; two together
// are each drawn again, alone.
TEST(EngineEndings, pictures_in_the_engine_when_its_web_process_is_killed_are_its_suspects) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg makes the photographs; it is missing";
  struct Case {
    const char* what;
    std::vector<int> in_the_engine;
    bool refused;
  };
  for (const Case& c : {Case{"one picture alone", {5}, true}, Case{"two together", {2, 9}, false}}) {
    SCOPED_TRACE(c.what);
    Desktop desktop;
    const fs::path folder = desktop.home() / "Desktop";
    ASSERT_TRUE(photographs_on_the_desktop(desktop));
    Session page(desktop, {});
    NEED(page);
    const std::string window = photographs_shown(desktop, page);
    ASSERT_FALSE(window.empty()) << "the photographs were never drawn";
    const auto all = photographs(folder);
    nlohmann::json handed = nlohmann::json::array();
    for (const int i : c.in_the_engine) handed.push_back(all[static_cast<std::size_t>(i - 1)]);
    const auto told =
        page.script("return await window.vamu.shell('page.pictures', {handed: " + handed.dump() + "})");
    ASSERT_TRUE(told.is_null()) << described(told);
    const auto before = page.web_processes();
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(::kill(before[0], SIGKILL), 0);

    EXPECT_TRUE(eventually(
        [&] {
          const auto now = page.web_processes();
          return now.size() == 1 && now[0] != before[0];
        },
        60s))
        << "no page started again";
    EXPECT_TRUE(eventually([&] { return titled(desktop, "Desktop"); }))
        << "the page never went back to its folder";
    // The new page's thumbnails, and its log rows, before the close.
    std::this_thread::sleep_for(10s);
    EXPECT_GE(answers_s(desktop, window).count(), 0) << "s never showed the settings view";
    const std::string log = closed_log(desktop, window);
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(lines_with(log, given_up).empty()) << log;
    const std::size_t after = last_ending(log);
    ASSERT_GT(after, 0u) << log;
    for (int i = 1; i <= 12; ++i) {
      const std::string& photo = all[static_cast<std::size_t>(i - 1)];
      const bool named =
          std::find(c.in_the_engine.begin(), c.in_the_engine.end(), i) != c.in_the_engine.end();
      if (named && c.refused) {
        EXPECT_FALSE(lines_with(log, "window: the web view of window-1 ended while it drew " + photo +
                                         ", so its page shows it as not loaded")
                         .empty())
            << log;
        EXPECT_TRUE(thumb_after(log, after, photo, "the web view ended while drawing it")) << photo << "\n"
                                                                                           << log;
      } else {
        if (named) {
          EXPECT_FALSE(lines_with(log, "window: the web view of window-1 ended while it drew " + photo +
                                           " among others, so its page draws it again alone")
                           .empty())
              << log;
        }
        EXPECT_TRUE(thumb_after(log, after, photo, " page ")) << photo << " was not drawn again\n" << log;
      }
    }
  }
}

// A web process that answers nothing (stopped here, as a drawing that holds
// the engine for minutes would hold it) is ended once the bound has passed,
// and its page starts again without the picture it was drawing.
// The engine reads and sizes some damaged GIFs but never settles their
// decode: the 37th mutant of fixtures/make_mutated_pictures.py with seed 7
// is one. Suspected beside a photograph after an ending, it goes into the
// engine alone and leaves it, and the sheet fills in after it.
TEST(EngineEndings, a_suspect_whose_decode_the_engine_never_settles_keeps_no_picture_waiting) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg makes the pictures; it is missing";
  Desktop desktop;
  const fs::path folder = desktop.home() / "Desktop";
  const fs::path gif = folder / "0-undecoded.gif";
  ASSERT_TRUE(photographs_on_the_desktop(desktop));
  if (desktop.ready()) {
    const fs::path mutants = desktop.home().parent_path() / "mutants";
    ASSERT_NE(desktop.run(std::string("python3 ") + VAMU_SOURCE_DIR +
                          "/desktop/core/e2e/fixtures/make_mutated_pictures.py '" + mutants.string() +
                          "' 40 7 2>&1")
                  .find("made 40"),
              std::string::npos);
    fs::copy_file(mutants / "mutant-0037-splice-moving.gif", gif);
  }
  const DrivenProgram program = launch_driven(desktop);
  auto page = std::make_unique<Session>(program);
  NEED(*page);
  const std::string window = photographs_shown(desktop, *page);
  ASSERT_FALSE(window.empty()) << "the photographs were never drawn";
  const std::string photo = photographs(folder)[4];
  const auto told = page->script("return await window.vamu.shell('page.pictures', {handed: ['" + gif.string() +
                                 "', '" + photo + "']})");
  ASSERT_TRUE(told.is_null()) << described(told);
  ASSERT_TRUE(web_process_killed(program)) << "no page started again";
  page = std::make_unique<Session>(program);
  ASSERT_TRUE(page->ready()) << page->why_not();
  // Every tile made: the GIF sized by what the engine read of it, the
  // photographs painted.
  EXPECT_TRUE(eventually(
      [&] {
        return page->script(
                   "const cells = [...document.querySelectorAll('[data-path]')].filter((c) => "
                   "c.dataset.path.includes('/Desktop/'));"
                   "const gif = cells.find((c) => c.dataset.path.endsWith('/0-undecoded.gif'));"
                   "return cells.length === 13 && gif?.querySelector('img')?.hasAttribute('style') === true && "
                   "cells.every((c) => c === gif || c.querySelector('canvas')?.hasAttribute('style'))") == true;
      },
      90s))
      << "the sheet never filled in after the ending: "
      << described(page->script(
             "return [...document.querySelectorAll('[data-path]')].filter((c) => "
             "c.dataset.path.includes('/Desktop/')).map((c) => c.dataset.path.split('/').at(-1) + "
             "' ' + (c.querySelector('canvas, img, .myPending')?.outerHTML.slice(0, 80) ?? 'nothing')).join(', ')"));
  EXPECT_GE(answers_s(desktop, window).count(), 0) << "s never showed the settings view";
  const std::string log = closed_log(desktop, window);
  ASSERT_FALSE(log.empty());
  const std::size_t after = last_ending(log);
  ASSERT_GT(after, 0u) << log;
  for (const std::string& suspect : {gif.string(), photo}) {
    EXPECT_FALSE(lines_with(log, "ended while it drew " + suspect + " among others, so its page draws it again alone")
                     .empty())
        << suspect << "\n"
        << log;
  }
  EXPECT_TRUE(thumb_after(log, after, photo, " page ")) << "the photograph was not drawn again\n" << log;
}

TEST(EngineEndings,
     a_web_process_that_answers_nothing_is_ended_and_its_page_starts_again_without_its_picture) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg makes the photographs; it is missing";
  Desktop desktop;
  const fs::path folder = desktop.home() / "Desktop";
  ASSERT_TRUE(photographs_on_the_desktop(desktop));
  Session page(desktop, {});
  NEED(page);
  const std::string window = photographs_shown(desktop, page);
  ASSERT_FALSE(window.empty()) << "the photographs were never drawn";
  const std::string held = photographs(folder)[3];
  const auto told =
      page.script("return await window.vamu.shell('page.pictures', {handed: ['" + held + "']})");
  ASSERT_TRUE(told.is_null()) << described(told);
  const auto before = page.web_processes();
  ASSERT_EQ(before.size(), 1u);
  const auto stopped = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(before[0], SIGSTOP), 0);
  // The new page answers keys a moment after it starts.
  const auto took = answers_s(desktop, window, 120s);
  ASSERT_GE(took.count(), 0) << "s never showed the settings view";
  const auto answered =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped);
  std::cout << "the window answered s " << answered.count() << " ms after its web process stopped\n";
  EXPECT_GE(answered, desktop::page_answer_bound) << "the stopped process cannot have answered";
  ::kill(before[0], SIGCONT);  // gone by now, unless it was never ended

  const std::string log = closed_log(desktop, window);
  ASSERT_FALSE(log.empty());
  EXPECT_FALSE(lines_with(log, "window: the page of window-1 answered nothing for " +
                                   std::to_string(desktop::page_answer_bound.count()) +
                                   " s, so its web view is ended")
                   .empty())
      << log;
  EXPECT_FALSE(
      lines_with(log,
                 "window: the web view of window-1 ended (it answered nothing), so its page starts again")
          .empty())
      << log;
  EXPECT_TRUE(thumb_after(log, last_ending(log), held, "the web view ended while drawing it")) << log;
}

// Twenty pictures that end the engine, in a folder of twelve photographs:
// such a folder ended the engine 13 times in 17 s, and the window gave up.
// Each ending here names one of them, in flight alone through the page's
// own report (as the test above marks one), the web process killed as soon
// as the page that started again has drawn the photographs. The window never
// gives up: it starts its page again after the pauses the rule for endings
// answers, and ends on its folder with the photographs drawn, answering s.
TEST(EngineEndings, twenty_pictures_that_end_the_engine_in_one_folder_never_give_the_window_up) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg makes the photographs; it is missing";
  if (!fs::exists(engine_crashers())) GTEST_SKIP() << "the engine crashers are not at " << engine_crashers();
  Desktop desktop;
  const fs::path folder = desktop.home() / "Desktop";
  ASSERT_TRUE(photographs_on_the_desktop(desktop));
  std::vector<std::string> crashers;
  for (int i = 1; i <= 20; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "crasher-%02d.png", i);
    crashers.push_back((folder / name).string());
    if (desktop.ready()) fs::copy_file(engine_crashers() / "syntax_num_frames_invalid.png", crashers.back());
  }
  const DrivenProgram program = launch_driven(desktop);
  auto page = std::make_unique<Session>(program);
  NEED(*page);
  const std::string window = the_window(desktop);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(open_desktop(*page));
  const auto began = std::chrono::steady_clock::now();
  int endings = 0;
  for (const std::string& crasher : crashers) {
    SCOPED_TRACE("ending " + std::to_string(endings + 1));
    // The page reports what it drew a moment after it paints it: a timer of
    // its own set now fires after that report has gone.
    ASSERT_TRUE(photographs_painted(*page)) << "the photographs were never drawn";
    const auto told = page->script(
        "await new Promise((done) => setTimeout(done, 500));"
        "return await window.vamu.shell('page.pictures', {handed: ['" +
        crasher + "']})");
    ASSERT_TRUE(told.is_null()) << described(told);
    ++endings;
    ASSERT_TRUE(web_process_killed(program)) << "no page started again";
    page = std::make_unique<Session>(program);
    ASSERT_TRUE(page->ready()) << page->why_not();
  }
  const auto took =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began);
  std::cout << endings << " endings in " << took.count() << " s\n";
  ASSERT_TRUE(photographs_painted(*page)) << "the photographs were never drawn after the last ending";
  EXPECT_TRUE(eventually([&] { return titled(desktop, "Desktop"); })) << "the window left its folder";
  const auto caption = page->script(
      "return [...document.querySelectorAll('.myBucketCaption')].map((c) => c.textContent).find((t) => "
      "t.includes('/Desktop ')) ?? null");
  EXPECT_TRUE(caption.is_string() && as<std::string>(caption).find("(20 did not load)") != std::string::npos)
      << described(caption);
  EXPECT_GE(answers_s(desktop, window).count(), 0) << "s never showed the settings view";

  // One ending more, naming nothing, and the window closed in the pause
  // before its page starts again: it closes at once, as any window does, and
  // no page begins in it.
  // The window has the focus already (s went to it), so the close's keys
  // follow the ending at once.
  desktop.run("xdotool windowactivate --sync " + window + " 2>/dev/null");
  const auto last = web_processes_under(program.program.pid);
  ASSERT_EQ(last.size(), 1u);
  ASSERT_EQ(::kill(last[0], SIGKILL), 0);
  // The window bears its first title again once the core has seen the
  // ending, and the pause has begun.
  ASSERT_TRUE(eventually([&] { return titled(desktop, "Vamu"); }));
  desktop.run("xdotool key --clearmodifiers alt+F4 2>/dev/null");
  Child closing = program.program;
  EXPECT_TRUE(closing.wait(90s)) << "the window never closed";
  EXPECT_EQ(closing.exit_code, 0);
  std::string log;
  ASSERT_TRUE(eventually([&] { return !(log = desktop.exit_log()).empty(); }));
  EXPECT_TRUE(lines_with(log, given_up).empty()) << log;
  for (const std::string& crasher : crashers) {
    EXPECT_EQ(
        lines_with(log, "ended while it drew " + crasher + ", so its page shows it as not loaded").size(), 1u)
        << crasher << "\n"
        << log;
  }
  // Each ending started the page again after the pause the rule answers for
  // its time since the one before.
  const auto ended = lines_with(log, "window: the web view of window-1 ended (crashed)");
  ASSERT_EQ(ended.size(), crashers.size() + 1) << log;
  desktop::PageRestarts restarts;
  const auto start = std::chrono::steady_clock::time_point{} + 1000h;
  std::map<std::string, int> pauses;
  for (std::size_t i = 0; i < ended.size(); ++i) {
    desktop::PagePictures pictures;
    if (i < crashers.size()) {
      ASSERT_TRUE(desktop::note_page_pictures(pictures, {{"handed", {crashers[i]}}}));
    }
    const auto at = start + std::chrono::milliseconds(line_time_ms(ended[i].second));
    const desktop::AfterEnding after = desktop::page_after_ending(restarts, pictures, at);
    const std::string expected =
        after.pause.count() == 0 ? "so its page starts again" : pause_text(after.pause);
    EXPECT_TRUE(ended[i].second.ends_with(expected)) << ended[i].second << "\nexpected " << expected;
    pauses[expected] += 1;
  }
  for (const auto& [pause, count] : pauses) std::cout << count << " endings: " << pause << "\n";
  EXPECT_GT(pauses[pause_text(desktop::page_restart_pause_most)], 0)
      << "the endings never came close together";
  // The close came in the pause: no page began after the last ending.
  EXPECT_TRUE(lines_with(log, "# every line").back().first < ended.back().first)
      << "the close came after the pause\n"
      << log;
}

// A page that takes memory by the hundreds of megabytes a second while it
// answers nothing (a script here, as a drawing that multiplies its own work
// would) is ended as soon as its web process has taken half a gigabyte more,
// long before the watchdog's bound, and its page starts again.
TEST(EngineEndings, a_page_that_takes_memory_and_answers_nothing_is_ended_early_and_starts_again) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg makes the photographs; it is missing";
  Desktop desktop;
  ASSERT_TRUE(photographs_on_the_desktop(desktop));
  Session page(desktop, {});
  NEED(page);
  const std::string window = photographs_shown(desktop, page);
  ASSERT_FALSE(window.empty()) << "the photographs were never drawn";
  const auto before = page.web_processes();
  ASSERT_EQ(before.size(), 1u);
  // 8 MB every 40 ms, kept, and the page never yields, from a moment after
  // the script has answered.
  const auto started = page.script(
      "setTimeout(() => { const kept = []; for (;;) { kept.push(new Float64Array(1 << 20).fill(1.5));"
      "  const until = performance.now() + 40; while (performance.now() < until) {} } }, 500); return 0");
  ASSERT_EQ(started, 0) << described(started);
  const auto began = std::chrono::steady_clock::now();
  std::uint64_t most = 0;
  const bool ended = eventually(
      [&] {
        const auto now = page.web_processes();
        for (const pid_t pid : now) {
          std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
          for (std::string line; std::getline(status, line);) {
            if (line.starts_with("VmHWM:"))
              most = std::max<std::uint64_t>(most, std::stoull(line.substr(6)) * 1024);
          }
        }
        return now.size() == 1 && now[0] != before[0];
      },
      120s);
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
  ASSERT_TRUE(ended) << "the page was never ended";
  std::cout << "ended and started again " << took.count() << " ms after it began to take memory, at most "
            << most / (1024 * 1024) << " MiB\n";
  EXPECT_LT(took, desktop::page_answer_bound) << "ended no sooner than a page that only answers nothing";
  EXPECT_LT(most, 1536ull * 1024 * 1024) << "the web process passed 1.5 GiB";
  EXPECT_GE(answers_s(desktop, window).count(), 0) << "s never showed the settings view";

  const std::string log = closed_log(desktop, window);
  ASSERT_FALSE(log.empty());
  EXPECT_FALSE(lines_with(log, "window: the page of window-1 answered nothing while its web view took " +
                                   std::to_string(desktop::page_runaway_growth / (1024 * 1024)) +
                                   " MiB more, so its web view is ended")
                   .empty())
      << log;
  EXPECT_FALSE(
      lines_with(
          log,
          "window: the web view of window-1 ended (it took memory and answered nothing), so its page starts "
          "again")
          .empty())
      << log;
  EXPECT_TRUE(lines_with(log, given_up).empty()) << log;
}

}  // namespace
}  // namespace e2e
