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
#include <sstream>
#include <thread>

#include "desktop/core/e2e/harness.h"
#include "desktop/core/e2e/sheet_watch.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

fs::path engine_crashers() { return shared_fixtures("engine-crashers"); }

// Waits until the sheet has drawn the twelve photographs of the Desktop,
// and a moment more: the page tells the core of the drawn ones a moment
// after it paints them.
bool photographs_drawn(Session& page) {
  const bool drawn = eventually(
      [&] {
        return page.script(
                   "const cells = [...document.querySelectorAll('[data-path]')].filter((c) => "
                   "c.dataset.path.includes('/Desktop/photo-'));"
                   "return cells.length === 12 && cells.every((c) => "
                   "c.querySelector('canvas')?.hasAttribute('style'))") == true;
      },
      120s);
  std::this_thread::sleep_for(3s);
  return drawn;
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
    ASSERT_TRUE(!desktop.ready() || make_photographs(folder));
    std::ofstream(desktop.home() / "vamu.toml") << "[log]\nrecord = true\n";
    Session page(desktop, {});
    NEED(page);
    const std::string window = the_window(desktop);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(open_desktop(page));
    const auto all = photographs(folder);
    ASSERT_TRUE(photographs_drawn(page)) << "the photographs were never drawn";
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
TEST(EngineEndings,
     a_web_process_that_answers_nothing_is_ended_and_its_page_starts_again_without_its_picture) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg makes the photographs; it is missing";
  Desktop desktop;
  const fs::path folder = desktop.home() / "Desktop";
  ASSERT_TRUE(!desktop.ready() || make_photographs(folder));
  std::ofstream(desktop.home() / "vamu.toml") << "[log]\nrecord = true\n";
  Session page(desktop, {});
  NEED(page);
  const std::string window = the_window(desktop);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(open_desktop(page));
  ASSERT_TRUE(photographs_drawn(page)) << "the photographs were never drawn";
  const std::string held = photographs(folder)[3];
  const auto told =
      page.script("return await window.vamu.shell('page.pictures', {handed: ['" + held + "']})");
  ASSERT_TRUE(told.is_null()) << described(told);
  const auto before = page.web_processes();
  ASSERT_EQ(before.size(), 1u);
  const auto stopped = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(before[0], SIGSTOP), 0);
  // The bound is 12 s; the new page answers keys a moment after it starts.
  const auto took = answers_s(desktop, window, 120s);
  ASSERT_GE(took.count(), 0) << "s never showed the settings view";
  const auto answered =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped);
  std::cout << "the window answered s " << answered.count() << " ms after its web process stopped\n";
  EXPECT_GE(answered, 12s) << "the stopped process cannot have answered";
  ::kill(before[0], SIGCONT);  // gone by now, unless it was never ended

  const std::string log = closed_log(desktop, window);
  ASSERT_FALSE(log.empty());
  EXPECT_FALSE(
      lines_with(log, "window: the page of window-1 answered nothing for 12 s, so its web view is ended")
          .empty())
      << log;
  EXPECT_FALSE(
      lines_with(log,
                 "window: the web view of window-1 ended (it answered nothing), so its page starts again")
          .empty())
      << log;
  EXPECT_TRUE(thumb_after(log, last_ending(log), held, "the web view ended while drawing it")) << log;
}

}  // namespace
}  // namespace e2e
