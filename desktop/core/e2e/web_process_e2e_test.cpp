// The page's web process in the real program on a display without a GPU:
// it draws with the CPU and lives through a long run of paging and
// scrolling, and a window whose web process is killed comes back with what
// its page had handed down.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "desktop/core/e2e/harness.h"
#include "desktop/core/e2e/sheet_watch.h"
#include "desktop/core/windows/page_endings.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

const char* const images_field = "#setting-bucket-images";

// The engine's drawing as a new user's display gets it: the harness turns
// the engine's buffer sharing off for the other tests, which also takes its
// GPU painting out of the way.
const std::map<std::string, std::string> as_a_new_user{{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}};

// The engine's GPU painting threads, which crashed in Mesa's software driver.
bool paints_with_the_gpu(pid_t pid) {
  const auto names = thread_names(pid);
  return std::any_of(names.begin(), names.end(),
                     [](const std::string& name) { return name == "SkiaGPUWorker"; });
}

std::string one_window(Desktop& desktop) {
  std::vector<std::string> windows;
  eventually([&] {
    windows = desktop.visible_windows("Vamu");
    if (windows.empty()) windows = desktop.visible_windows("Desktop");
    return windows.size() == 1;
  });
  return windows.size() == 1 ? windows[0] : std::string();
}

bool welcome_shows(Session& page) {
  return page.script(
             "return [...document.querySelectorAll('.myWelcomeButton')].some((b) => b.textContent === "
             "'Desktop')") == true;
}

// The window's title, which the page sets: "Settings" in the settings view,
// the product's name on a contact sheet without a folder.
bool titled(Desktop& desktop, const std::string& title) { return desktop.visible_windows(title).size() == 1; }

pid_t a_new_web_process(Session& page, pid_t old) {
  pid_t found = 0;
  eventually(
      [&] {
        const auto now = page.web_processes();
        found = now.size() == 1 && now[0] != old ? now[0] : 0;
        return found != 0;
      },
      60s);
  return found;
}

// The engine ends the WebDriver session with the web process, so after the
// kill the test works the window as a person would, through X.
TEST(WebProcess, a_killed_web_process_comes_back_with_the_settings_its_page_handed_down) {
  Desktop desktop;
  const fs::path settings = desktop.home() / "vamu.toml";
  std::ofstream(settings) << "[log]\nrecord = true\n";
  Session page(desktop, {}, as_a_new_user);
  NEED(page);
  const std::string window = one_window(desktop);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(eventually([&] { return welcome_shows(page); }));

  // A setting typed into the settings view is handed down, not yet on disk.
  // The page hears the menu once its start has set up its listeners, a
  // moment after the sheet shows, so the menu is chosen until it answers.
  ASSERT_TRUE(eventually([&] {
    page.script(
        "await window.vamu.shell('automation.emit', {event: 'menu', payload: 'menu-settings'}); return 0");
    return eventually(
        [&] {
          return page.script(std::string("return document.querySelector('") + images_field + "') !== null") ==
                 true;
        },
        2s);
  }));
  desktop.run("xdotool windowactivate --sync " + window);
  page.script(std::string("const field = document.querySelector('") + images_field +
              "'); field.focus(); field.select(); return 0");
  desktop.run("xdotool key --delay 50 1 5 0 Return");
  ASSERT_TRUE(eventually([&] {
    return page.script(std::string("return document.activeElement?.matches('") + images_field +
                       "') === false") == true;
  }));
  ASSERT_EQ(page.script(std::string("return document.querySelector('") + images_field + "').value"), "150");
  ASSERT_TRUE(eventually([&] { return titled(desktop, "Settings"); }));
  EXPECT_EQ(read_file(settings).find("images = 150 "), std::string::npos) << "held until exit";

  const auto before = page.web_processes();
  ASSERT_EQ(before.size(), 1u);
  EXPECT_FALSE(paints_with_the_gpu(before[0])) << "a software GL renderer draws with the CPU";
  ASSERT_EQ(::kill(before[0], SIGKILL), 0);

  // A new web process, and the held text on disk before the new page reads
  // it.
  EXPECT_NE(a_new_web_process(page, before[0]), 0) << "no new web process";
  EXPECT_NE(read_file(settings).find("\nimages = 150 # factory 200\n"), std::string::npos)
      << "the held text is on disk before the page reads it again: " << read_file(settings);

  // The window answers keys again: s switches the sheet to the settings view.
  EXPECT_TRUE(eventually(
      [&] {
        desktop.run("xdotool windowactivate --sync " + window + " key s");
        return eventually([&] { return titled(desktop, "Settings"); }, 2s);
      },
      30s))
      << "s never showed the settings view";
  if (const char* shots = std::getenv("VAMU_E2E_SHOTS")) {
    desktop.run(std::string("import -window root ") + shots + "/settings-after-kill.png");
  }
  desktop.run("xdotool windowactivate --sync " + window + " key --clearmodifiers alt+F4");
  std::string log;
  EXPECT_TRUE(eventually([&] {
    log = desktop.exit_log();
    return !log.empty();
  }));
  EXPECT_NE(log.find("window: the web view of window-1 ended (crashed), so its page starts again"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("window: the GL renderer is \"llvmpipe"), std::string::npos) << log;
  EXPECT_NE(log.find("so the web view draws with the CPU"), std::string::npos) << log;
  EXPECT_NE(read_file(settings).find("\nimages = 150 # factory 200\n"), std::string::npos)
      << read_file(settings);
}

// Without WebDriver, whose session the engine ends with the web process. A
// video window's page titles it "Video", so the title says when a page has
// started (the engine gives up on the whole program when a web process dies
// before it has finished starting), and that a page started again was told
// the window's note; a window as made, or whose page ended, bears the
// product's name. An ending that names no picture the page had handed to
// its engine, as here, gives the page up when it comes within a minute of
// the last such ending; one that names new pictures always starts it again
// (engine_endings_e2e_test.cpp).
TEST(WebProcess, a_second_ending_within_a_minute_shows_a_message_in_the_window) {
  Desktop desktop;
  if (!desktop.ready()) GTEST_SKIP() << desktop.why_not();
  std::ofstream(desktop.home() / "vamu.toml") << "[log]\nrecord = true\n";
  const Child program = desktop.launch({"--note=Video"}, as_a_new_user);
  const auto page_up_in = [&](pid_t other) {
    pid_t found = 0;
    eventually(
        [&] {
          const auto now = web_processes_under(program.pid);
          found = now.size() == 1 && now[0] != other && titled(desktop, "Video") ? now[0] : 0;
          return found != 0;
        },
        60s);
    return found;
  };
  const pid_t first = page_up_in(0);
  ASSERT_NE(first, 0);
  const std::string window = desktop.visible_windows("Video").at(0);
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  const pid_t second = page_up_in(first);
  ASSERT_NE(second, 0) << "the page never started again as a video window";
  ASSERT_EQ(::kill(second, SIGKILL), 0);

  // No page starts again, and the window stands with its message.
  EXPECT_TRUE(eventually([&] { return titled(desktop, "Vamu"); }));
  std::this_thread::sleep_for(3s);
  EXPECT_TRUE(web_processes_under(program.pid).empty());
  EXPECT_TRUE(titled(desktop, "Vamu"));
  if (const char* shots = std::getenv("VAMU_E2E_SHOTS")) {
    desktop.run(std::string("import -window root ") + shots + "/page-given-up.png");
  }
  // A window given up closes at once once the press reaches it (at a load
  // of 45 to 56 on 16 cores its log came 138 and 287 ms after the press);
  // on a busier machine one press was seen to close nothing in a minute, so
  // the press is made again while the window stands, as a person would.
  std::string log;
  EXPECT_TRUE(eventually(
      [&] {
        desktop.run("xdotool windowactivate --sync " + window + " key --clearmodifiers alt+F4");
        return eventually([&] { return !(log = desktop.exit_log()).empty(); }, 15s);
      },
      120s));
  EXPECT_NE(
      log.find("ended (crashed) again within " + std::to_string(desktop::page_ending_again_within.count()) +
               " s, so the window shows a message in place of its page"),
      std::string::npos)
      << log;
  // The rule holds for endings that name no picture in the engine; a video
  // window hands it none.
  EXPECT_EQ(log.find("ended while it drew"), std::string::npos) << log;
}

// Small icons made by ffmpeg: the reported crash came from paging and
// scrolling 400 of them.
bool make_icons(const fs::path& folder, int count) {
  fs::create_directories(folder);
  const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v " +
                           std::to_string(count) + " '" + (folder / "icon-%04d.png").string() +
                           "' 2>/dev/null";
  return std::system(make.c_str()) == 0 && fs::exists(folder / "icon-0001.png");
}

// The sheet's cells once every tile is drawn, as their paths; null before.
nlohmann::json drawn_paths(Session& page) {
  return page.script(
      "const cells = [...document.querySelectorAll('[data-path]')];"
      "const drawn = cells.filter((c) => { const t = c.querySelector('canvas, img'); return t && "
      "  t.hasAttribute('style') });"
      "return cells.length > 0 && drawn.length === cells.length ? cells.map((c) => c.dataset.path) : null");
}

// The walk stays inside the icons' folder: it turns on the pages that hold
// the first and the last icon, since the pager's pages run on through the
// rest of the disk on either side.
TEST(WebProcess, two_minutes_of_paging_and_scrolling_400_icons_keep_one_web_process) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "ffmpeg makes the icons; it is missing";
  Desktop desktop;
  const fs::path folder = desktop.home() / "Desktop";
  ASSERT_TRUE(!desktop.ready() || make_icons(folder, 400));
  // Four pages of 100.
  std::ofstream(desktop.home() / "vamu.toml")
      << "[sheet]\nbuckets = 1\n\n[bucket]\nimages = 100\n\n[log]\nrecord = true\n";
  Session page(desktop, {}, as_a_new_user);
  NEED(page);
  const std::string window = one_window(desktop);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(eventually([&] { return welcome_shows(page); }));
  const auto first = page.web_processes();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_FALSE(paints_with_the_gpu(first[0]));
  page.script(
      "[...document.querySelectorAll('.myWelcomeButton')].find((b) => b.textContent === 'Desktop').click();"
      "return 0");

  const std::string first_icon = (folder / "icon-0001.png").string();
  const std::string last_icon = (folder / "icon-0400.png").string();
  // Waits until a page other than the one beginning with `before` is drawn;
  // answers its paths.
  const auto page_after = [&](const std::string& before) {
    nlohmann::json paths;
    const bool drawn = eventually(
        [&] {
          paths = drawn_paths(page);
          return paths.is_array() && paths[0] != before;
        },
        90s);
    return drawn ? paths : nlohmann::json();
  };
  nlohmann::json shown = page_after("");
  ASSERT_TRUE(shown.is_array()) << "the first page was never drawn: " << described(drawn_paths(page));
  const auto until = std::chrono::steady_clock::now() + 120s;
  int turns = 0;
  bool forward = true;
  while (std::chrono::steady_clock::now() < until) {
    for (const auto& path : shown) {
      ASSERT_TRUE(as<std::string>(path).starts_with(folder.string() + "/"))
          << "the page left the icons' folder after " << turns << " turns: " << path;
    }
    const auto holds = [&](const std::string& icon) {
      return std::find(shown.begin(), shown.end(), icon) != shown.end();
    };
    if (holds(last_icon)) forward = false;
    if (holds(first_icon)) forward = true;
    // A few turns of the wheel over the sheet, then a page on (or back) once
    // the pager has it ready.
    desktop.run("xdotool mousemove --window " + window + " 640 400 click --repeat 6 --delay 40 " +
                (turns % 2 == 0 ? "5" : "4"));
    const std::string button =
        std::string("document.querySelectorAll('.myPagerButton')[") + (forward ? "1" : "0") + "]";
    ASSERT_TRUE(eventually([&] { return page.script("return " + button + "?.disabled === false") == true; }))
        << (forward ? "Next" : "Previous") << " never became ready after " << turns << " turns";
    page.script(button + ".click(); return 0");
    shown = page_after(as<std::string>(shown[0]));
    ASSERT_TRUE(shown.is_array()) << "turn " << turns
                                  << ": the next page was never drawn: " << described(drawn_paths(page));
    ++turns;
    const auto now = page.web_processes();
    ASSERT_EQ(now, first) << "the web process changed after " << turns << " turns";
  }
  EXPECT_GT(turns, 4);
  EXPECT_FALSE(paints_with_the_gpu(first[0]));
  page.close_window();
  std::string log;
  EXPECT_TRUE(eventually([&] {
    log = desktop.exit_log();
    return !log.empty();
  }));
  EXPECT_EQ(log.find("window: the web view of"), std::string::npos) << log;
}

// What the window shows at its top (the pager bar, the bucket's caption and
// its thumbnails: the memory table below changes by the moment), as a PNG
// file at `path`; false when it could not be taken. The pointer goes to the
// screen's far corner first, so that nothing is lit by it.
bool shot(const Desktop& desktop, const std::string& window, const fs::path& path) {
  fs::remove(path);
  desktop.run("xdotool mousemove 1919 1079");
  desktop.run("import -window " + window + " -crop 4000x185+0+0 +repage '" + path.string() + "' 2>/dev/null");
  return fs::exists(path) && fs::file_size(path) > 0;
}

// How many pixels differ between two pictures of the window ("" when they
// could not be compared).
std::string pixels_apart(const Desktop& desktop, const fs::path& one, const fs::path& other) {
  return trimmed(
      desktop.run("compare -metric AE '" + one.string() + "' '" + other.string() + "' null: 2>&1"));
}

// Three folders of twelve icons each, pages of six: the fourth page is the
// second half of the second folder.
bool make_three_folders(Desktop& desktop) {
  for (const char* name : {"a", "b", "c"}) {
    if (!make_icons(desktop.home() / "Desktop" / name, 12)) return false;
  }
  std::ofstream(desktop.home() / "vamu.toml")
      << "[sheet]\nbuckets = 1\n\n[bucket]\nimages = 6\n\n[log]\nrecord = true\n";
  return true;
}

// A window whose web process ended came back at the welcome text, and the
// rows its page had not yet handed down (it handed them down only once it
// paused) were lost with it.
TEST(WebProcess,
     a_killed_web_process_comes_back_on_its_folder_and_page_and_its_rows_before_the_kill_are_in_the_log) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0 ||
      std::system("command -v compare >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "ffmpeg makes the icons and ImageMagick compares the window; one is missing";
  Desktop desktop;
  ASSERT_TRUE(!desktop.ready() || make_three_folders(desktop));
  Session page(desktop, {}, as_a_new_user);
  NEED(page);
  const std::string window = one_window(desktop);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(eventually([&] { return welcome_shows(page); }));
  page.script(
      "[...document.querySelectorAll('.myWelcomeButton')].find((b) => b.textContent === 'Desktop').click();"
      "return 0");
  const auto drawn_after = [&](const std::string& before) {
    nlohmann::json paths;
    eventually([&] {
      paths = drawn_paths(page);
      return paths.is_array() && paths[0] != before;
    });
    return paths;
  };
  nlohmann::json shown = drawn_after("");
  ASSERT_TRUE(shown.is_array()) << described(drawn_paths(page));
  const std::string next = "document.querySelectorAll('.myPagerButton')[1]";
  const std::string previous = "document.querySelectorAll('.myPagerButton')[0]";
  for (int turn = 0; turn < 3; ++turn) {
    ASSERT_TRUE(eventually([&] { return page.script("return " + next + "?.disabled === false") == true; }));
    page.script(next + ".click(); return 0");
    shown = drawn_after(as<std::string>(shown[0]));
    ASSERT_TRUE(shown.is_array()) << "turn " << turn << ": " << described(drawn_paths(page));
  }
  const std::string b = (desktop.home() / "Desktop" / "b").string();
  ASSERT_EQ(as<std::string>(shown[0]), b + "/icon-0007.png");
  // Both ways ready: the page's look-ahead, and its log row, are done.
  ASSERT_TRUE(eventually([&] {
    return page.script("return " + next + ".disabled === false && " + previous + ".disabled === false") ==
           true;
  }));
  // The page hands its rows down within a second of recording them: a
  // timer the page starts now, longer than that, fires after its hand-down.
  page.script("await new Promise((done) => setTimeout(done, 1500)); return 0");
  // The screen follows the page a moment later on a busy machine: the page
  // has drawn two frames more, and two shots one after the other agree.
  page.script("for (let i = 0; i < 2; i += 1) await new Promise(requestAnimationFrame); return 0");
  const fs::path before = desktop.home() / "before-the-kill.png";
  const fs::path again = desktop.home() / "before-the-kill-again.png";
  ASSERT_TRUE(eventually([&] {
    return shot(desktop, window, before) && shot(desktop, window, again) &&
           pixels_apart(desktop, before, again) == "0";
  })) << "the window never stood still";

  const auto processes = page.web_processes();
  ASSERT_EQ(processes.size(), 1u);
  ASSERT_EQ(::kill(processes[0], SIGKILL), 0);
  ASSERT_NE(a_new_web_process(page, processes[0]), 0) << "no new web process";
  // The core titled the window as made before the new page began; the page
  // titles it for its folder again once it has gone back to it (the window
  // shows the old page's last picture until the new one draws).
  EXPECT_TRUE(eventually([&] { return titled(desktop, "Desktop"); }))
      << "the page never went back to its folder";

  // The window shows again what it showed: the same page of the same folder,
  // its thumbnails drawn, its pager ready both ways.
  const fs::path after = desktop.home() / "after-the-kill.png";
  std::string apart;
  EXPECT_TRUE(eventually([&] {
    return shot(desktop, window, after) && (apart = pixels_apart(desktop, before, after)) == "0";
  })) << apart
      << " pixels differ between the window before the kill and after (" << before << ", " << after << ")";
  if (const char* shots = std::getenv("VAMU_E2E_SHOTS")) {
    desktop.run("cp '" + before.string() + "' '" + after.string() + "' " + shots + "/");
  }

  desktop.run("xdotool windowactivate --sync " + window + " key --clearmodifiers alt+F4");
  std::string log;
  ASSERT_TRUE(eventually([&] { return !(log = desktop.exit_log()).empty(); }));
  const auto ended =
      lines_with(log, "window: the web view of window-1 ended (crashed), so its page starts again");
  ASSERT_EQ(ended.size(), 1u) << log;
  // The rows of the page before the kill: the four pages and the thumbnails
  // of the last.
  const auto paged = lines_with(log, "pager: page 4, ");
  EXPECT_TRUE(!paged.empty() && paged[0].first < ended[0].first) << log;
  for (const auto& path : shown) {
    const auto rows = lines_with(log, as<std::string>(path));
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [&](const auto& row) {
                              return row.first < ended[0].first &&
                                     row.second.find(" thumb ") != std::string::npos;
                            }))
        << path << "\n"
        << log;
  }
  const auto returned =
      lines_with(log, "shell: the page started again, so the sheet returns to picture 7 of " + b);
  ASSERT_EQ(returned.size(), 1u) << log;
  EXPECT_GT(returned[0].first, ended[0].first);
  EXPECT_TRUE(lines_with(log, "sheet: ").empty()) << log;
}

// A library of the kind people point the sheet at (fixtures/make_photo_library.py):
// the image test suites the machine carries, many of them damaged, large
// WebP backgrounds and photographs of every orientation, and damaged and
// unusual pictures made for the test.
bool make_library(Desktop& desktop) {
  const std::string make = std::string("python3 ") + VAMU_SOURCE_DIR +
                           "/desktop/core/e2e/fixtures/make_photo_library.py '" +
                           (desktop.home() / "Desktop").string() + "' 2>&1";
  return desktop.run(make).find("made ") != std::string::npos;
}

// Busy loops beside the program, VAMU_E2E_BUSY_LOOPS of them (none unless
// asked: a shared machine's other work is its load), ended with the test.
struct BusyLoops {
  std::vector<pid_t> loops;
  BusyLoops() {
    const char* asked = std::getenv("VAMU_E2E_BUSY_LOOPS");
    const int count = asked != nullptr ? std::atoi(asked) : 0;
    for (int i = 0; i < count; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        volatile unsigned long spin = 0;
        while (true) {
          spin = spin + 1;
        }
      }
      if (pid > 0) loops.push_back(pid);
    }
  }
  ~BusyLoops() {
    for (const pid_t pid : loops) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

// The library's pages, opened from the Desktop and paged through to their
// end with the factory's ten buckets of 200, keep the one web process.
TEST(WebProcess, a_photo_library_of_damaged_huge_and_animated_pictures_paged_through_keeps_its_web_process) {
  Desktop desktop;
  ASSERT_TRUE(!desktop.ready() || make_library(desktop));
  std::ofstream(desktop.home() / "vamu.toml") << "[log]\nrecord = true\n";
  Session page(desktop, {}, as_a_new_user);
  NEED(page);
  const std::string window = one_window(desktop);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(eventually([&] { return welcome_shows(page); }));
  const auto first = page.web_processes();
  ASSERT_EQ(first.size(), 1u);
  BusyLoops busy;
  page.script(
      "[...document.querySelectorAll('.myWelcomeButton')].find((b) => b.textContent === 'Desktop').click();"
      "return 0");
  const std::string desktop_folder = (desktop.home() / "Desktop").string() + "/";
  const std::string next = "document.querySelectorAll('.myPagerButton')[1]";
  // Every tile on the page made: drawn on its canvas, or handed to the
  // engine as a picture of its own (an animation the engine never sizes
  // stays so), or an image tile away from the view, which the engine gets
  // only once it is near, or refused and gone. A page holds up to 2000
  // thumbnails, many of them large photographs: on a busy machine that
  // takes minutes.
  const auto made_paths = [&] {
    return page.script(
        "const cells = [...document.querySelectorAll('[data-path]')];"
        "const made = (c) => { const t = c.querySelector('canvas, img, .myPending'); return t !== null && "
        "  (t.hasAttribute('style') || t.tagName === 'DIV' || (t.tagName === 'IMG' && t.getAttribute('src'))) };"
        "return cells.length > 0 && cells.every(made) ? cells.map((c) => c.dataset.path) : null");
  };
  const auto page_done = [&](const std::string& before) {
    nlohmann::json paths;
    const bool done = eventually(
        [&] {
          paths = made_paths();
          return paths.is_array() && paths[0] != before;
        },
        900s);
    return done ? paths : nlohmann::json();
  };
  const auto undrawn = [&] {
    return described(page.script(
        "const cells = [...document.querySelectorAll('[data-path]')];"
        "return [cells.length, cells.filter((c) => !c.querySelector('canvas, img')?.hasAttribute('style'))"
        "  .slice(0, 5).map((c) => c.dataset.path)]"));
  };
  nlohmann::json shown = page_done("");
  ASSERT_TRUE(shown.is_array()) << "the first page was never drawn: " << undrawn();
  int pages = 1;
  while (as<std::string>(shown.back()).starts_with(desktop_folder)) {
    ASSERT_EQ(page.web_processes(), first)
        << "the web process changed on page " << pages << "; the program's standard error:\n"
        << read_file(desktop.home().parent_path() / "driver.log");
    if (!eventually([&] { return page.script("return " + next + "?.disabled === false") == true; }, 120s))
      break;
    page.script(next + ".click(); return 0");
    shown = page_done(as<std::string>(shown[0]));
    ASSERT_TRUE(shown.is_array()) << "page " << pages + 1 << " was never drawn: " << undrawn();
    ++pages;
  }
  std::cout << "paged through " << pages << " pages with " << busy.loops.size() << " busy loops beside\n";
  EXPECT_GT(pages, 1);
  EXPECT_EQ(page.web_processes(), first);
  EXPECT_EQ(page.close_through_the_page(), "");
  std::string log;
  EXPECT_TRUE(eventually([&] { return !(log = desktop.exit_log()).empty(); }));
  // The engine says what it can of a web process's end on the program's
  // standard error, which the driver keeps.
  EXPECT_TRUE(lines_with(log, "window: the web view of").empty())
      << log << "\nthe program's standard error:\n"
      << read_file(desktop.home().parent_path() / "driver.log");
  EXPECT_FALSE(lines_with(log, " bucket ").empty()) << log;
}

// Where X has a window's client area: its place on the screen and its size.
std::string client_geometry(const Desktop& desktop, const std::string& id) {
  std::istringstream report(desktop.run("xwininfo -id " + id));
  std::string kept;
  for (std::string line; std::getline(report, line);) {
    for (const char* field : {"Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"}) {
      if (line.find(field) != std::string::npos) kept += trimmed(line) + "; ";
    }
  }
  return kept;
}

std::string active_window(const Desktop& desktop) {
  return trimmed(desktop.run("xdotool getactivewindow 2>/dev/null"));
}

// The page rewrites a settings file that is not in its own form as it
// starts, before it places and shows its window: a rewritten file says a
// page is starting.
const char* const hand_written = "[log]\nrecord = true\n";
bool rewritten(const fs::path& settings) {
  return read_file(settings).find("# factory") != std::string::npos;
}

// The user works in another window when the page of this one ends. The page
// that starts again places and shows its window as any new page does; the
// window stays where the user had it, as large, and the other keeps the
// focus (a preview there would close when it lost it).
TEST(WebProcess, a_window_whose_page_starts_again_keeps_its_frame_and_takes_no_focus) {
  struct Kind {
    const char* what;
    std::vector<std::string> arguments;
    const char* title;
  };
  for (const Kind& kind :
       {Kind{"a sheet window", {}, "Vamu"}, Kind{"a video window", {"--note=Video"}, "Video"}}) {
    SCOPED_TRACE(kind.what);
    Desktop desktop;
    if (!desktop.ready()) GTEST_SKIP() << desktop.why_not();
    const fs::path settings = desktop.home() / "vamu.toml";
    std::ofstream(settings) << hand_written;
    const Child program = desktop.launch(kind.arguments);
    std::string window;
    ASSERT_TRUE(eventually(
        [&] {
          const auto shown = desktop.visible_windows(kind.title);
          window = shown.size() == 1 ? shown[0] : "";
          return !window.empty() && rewritten(settings) && web_processes_under(program.pid).size() == 1;
        },
        60s))
        << "the window never showed\n"
        << desktop.launch_logs();
    const std::string frame = client_geometry(desktop, window);
    ASSERT_FALSE(frame.empty());

    const std::string other_pid = trimmed(
        desktop.run("xmessage -title elsewhere 'the window the user is in' >/dev/null 2>&1 & echo $!"));
    std::string other;
    ASSERT_TRUE(eventually([&] {
      const auto shown = desktop.visible_windows("elsewhere");
      other = shown.size() == 1 ? shown[0] : "";
      if (!other.empty()) desktop.run("xdotool windowactivate --sync " + other + " 2>/dev/null");
      return !other.empty() && active_window(desktop) == other;
    })) << "the other window never took the focus";

    std::ofstream(settings) << hand_written;
    const pid_t killed = web_processes_under(program.pid).at(0);
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    EXPECT_TRUE(eventually(
        [&] {
          const auto now = web_processes_under(program.pid);
          return now.size() == 1 && now[0] != killed && rewritten(settings);
        },
        60s))
        << "no page started again";
    // The rest of the page's start: its faces, its theme, its placement and
    // its show.
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(active_window(desktop), other) << "the window that came back took the focus";
    EXPECT_EQ(client_geometry(desktop, window), frame)
        << "the window that came back moved or changed its size";
    EXPECT_EQ(desktop.visible_windows(kind.title).size(), 1u);

    if (kind.arguments.empty()) {
      // The page has gone through its start (it hears keys once its window
      // is shown), and the window is still where it was.
      EXPECT_TRUE(eventually([&] {
        desktop.run("xdotool windowactivate --sync " + window + " key s");
        return eventually([&] { return desktop.visible_windows("Settings").size() == 1; }, 2s);
      })) << "the page that came back never heard s";
      EXPECT_EQ(client_geometry(desktop, window), frame);
    }
    if (!other_pid.empty()) ::kill(std::stoi(other_pid), SIGTERM);
  }
}

}  // namespace
}  // namespace e2e
