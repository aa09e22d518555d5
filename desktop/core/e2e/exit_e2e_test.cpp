// The program's end when it comes from outside the page: a signal (as a
// logout or a shutdown sends it), the window manager's close, the display
// going away. What the page handed down is written, the lines of the page's
// last moments reach the log, and no web process outlives the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "desktop/core/e2e/harness.h"
#include "desktop/core/e2e/processes.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

// The engine's helper processes below `ancestor`: web, network and the rest.
std::vector<pid_t> engine_processes_under(pid_t ancestor) {
  const std::vector<Process> all = every_process();
  std::map<pid_t, pid_t> parents;
  for (const Process& p : all) parents[p.pid] = p.parent;
  std::vector<pid_t> found;
  for (const Process& p : all) {
    if (!p.name.starts_with("WebKit") || !p.name.ends_with("Process") || ended(p.pid)) continue;
    for (pid_t up = p.parent; up > 1; up = parents.count(up) ? parents[up] : 0) {
      if (up == ancestor) {
        found.push_back(p.pid);
        break;
      }
    }
  }
  return found;
}

// The X server the harness started for this test: a child of this process.
pid_t our_x_server() {
  for (const Process& p : every_process()) {
    if (p.parent == ::getpid() && p.name == "Xvfb" && !ended(p.pid)) return p.pid;
  }
  return 0;
}

nlohmann::json help_text(Session& page) {
  return page.script("return document.querySelector('.myHelpText')?.textContent ?? null");
}

// The settings file's line for the help panel says it is off.
bool help_off(const std::string& settings) {
  return std::regex_search(settings, std::regex("\nhelp +=  *false "));
}

bool sheet_shows(Session& page) {
  return page.script(
             "return [...document.querySelectorAll('.myView')].filter((v) => getComputedStyle(v).display "
             "!== 'none').map((v) => v.dataset.view).join()") == "Sheet";
}

std::string the_window(Desktop& desktop) {
  if (!eventually([&] { return desktop.visible_windows("Vamu").size() == 1; })) return "";
  return desktop.visible_windows("Vamu").front();
}

// The program in a desktop of its own with `settings` as its settings file,
// its window on the contact sheet and its core's process id.
struct Program {
  Desktop desktop;
  std::optional<Session> page;
  std::string window;
  pid_t core = 0;

  explicit Program(const std::string& settings) {
    if (!desktop.ready()) return;
    std::ofstream(desktop.home() / "vamu.toml") << settings;
    page.emplace(desktop, std::vector<std::string>{});
    if (!page->ready()) return;
    window = the_window(desktop);
    core = program_of(desktop);
  }

  bool ready() const { return page && page->ready(); }
  std::string why_not() const { return page ? page->why_not() : desktop.why_not(); }
  std::string settings() const { return read_file(desktop.home() / "vamu.toml"); }

  void type(const std::string& keys) {
    desktop.run("xdotool windowactivate --sync " + window + " key --clearmodifiers " + keys);
  }

  // h hides the help panel the factory settings show; the page hands the
  // new settings text down at once.
  ::testing::AssertionResult hide_the_help() {
    if (!eventually([&] { return sheet_shows(*page) && help_text(*page).is_string(); }))
      return ::testing::AssertionFailure() << "the sheet never showed with its help panel";
    type("h");
    if (!eventually([&] { return help_text(*page).is_null(); }))
      return ::testing::AssertionFailure() << "h did not hide the help panel";
    return ::testing::AssertionSuccess();
  }

  bool core_ended(std::chrono::milliseconds limit = 30s) {
    return eventually([&] { return ended(core); }, limit);
  }
};

const char* signal_name(int signal) { return sigabbrev_np(signal); }

TEST(Exit, a_signal_writes_what_the_page_handed_down_before_the_program_ends) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    Program program("");
    NEED(program);
    ASSERT_FALSE(program.window.empty()) << program.desktop.launch_logs();
    ASSERT_NE(program.core, 0) << "the core's process was not found";
    ASSERT_TRUE(program.hide_the_help());
    EXPECT_FALSE(help_off(program.settings())) << "held until the end";

    ASSERT_EQ(::kill(program.core, signal), 0);
    ASSERT_TRUE(program.core_ended()) << "SIG" << signal_name(signal) << " did not end the program";
    EXPECT_TRUE(help_off(program.settings())) << "after SIG" << signal_name(signal) << ":\n"
                                              << program.settings() << program.desktop.launch_logs();
  }
}

TEST(Exit, a_signal_ends_the_program_with_the_status_of_a_normal_close) {
  Desktop desktop;
  NEED(desktop);
  Child program = desktop.launch({});
  ASSERT_FALSE(the_window(desktop).empty()) << desktop.launch_logs();
  ASSERT_EQ(::kill(program.pid, SIGTERM), 0);
  ASSERT_TRUE(program.wait(30s)) << "SIGTERM did not end the program";
  EXPECT_EQ(program.exit_code, 0) << desktop.launch_logs();
}

TEST(Exit, the_display_going_away_leaves_what_the_page_handed_down_on_disk) {
  Program program("[log]\nrecord = true\n");
  NEED(program);
  ASSERT_FALSE(program.window.empty()) << program.desktop.launch_logs();
  ASSERT_NE(program.core, 0) << "the core's process was not found";
  const pid_t x_server = our_x_server();
  ASSERT_NE(x_server, 0) << "the test's X server was not found";
  ASSERT_TRUE(program.hide_the_help());

  ASSERT_EQ(::kill(x_server, SIGTERM), 0);
  ASSERT_TRUE(program.core_ended()) << "the program outlived its display";
  EXPECT_TRUE(help_off(program.settings())) << program.settings();
  const std::string log = program.desktop.exit_log();
  EXPECT_NE(log.find(" x11: the connection to the display was lost, so the program ends\n"),
            std::string::npos)
      << log;
}

// Lines the page records less than 1.5 s apart are still in the page when
// the window is closed from outside it: the core asks for them first.
TEST(Exit, the_page_lines_of_the_last_moments_reach_the_log_on_a_close_from_outside) {
  const struct {
    const char* what;
    bool by_signal;
  } closes[] = {{"the window manager's close", false}, {"SIGTERM", true}};
  for (const auto& close : closes) {
    Program program("[log]\nrecord = true\n");
    NEED(program);
    ASSERT_FALSE(program.window.empty()) << program.desktop.launch_logs();
    ASSERT_NE(program.core, 0) << "the core's process was not found";
    ASSERT_TRUE(eventually([&] { return sheet_shows(*program.page); }));
    // The light table logs each q, which it does not use yet.
    program.page->script(
        "await window.vamu.shell('automation.emit', {event: 'menu', payload: 'menu-fullscreen'}); return 0");
    ASSERT_TRUE(eventually([&] {
      return program.page->script(
                 "return document.querySelector('.myCard') !== null && innerWidth === "
                 "screen.width") == true;
    })) << "the table never showed";

    program.type("--delay 250 q q q q q");
    if (close.by_signal) {
      ASSERT_EQ(::kill(program.core, SIGTERM), 0);
    } else {
      program.desktop.run("xdotool key --clearmodifiers alt+F4");
    }
    ASSERT_TRUE(program.core_ended()) << close.what << " did not end the program";
    const std::string log = program.desktop.exit_log();
    std::size_t count = 0;
    for (auto at = log.find("table: q does nothing yet"); at != std::string::npos;
         at = log.find("table: q does nothing yet", at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, 5u) << "after " << close.what << ", the log:\n" << log;
  }
}

// A web process busy with a long script does not see the program go; it is
// ended with its window.
TEST(Exit, no_web_process_is_left_5_s_after_the_window_managers_close_of_a_busy_page) {
  Program program("");
  NEED(program);
  ASSERT_FALSE(program.window.empty()) << program.desktop.launch_logs();
  ASSERT_NE(program.core, 0) << "the core's process was not found";
  ASSERT_TRUE(eventually([&] { return sheet_shows(*program.page); }));
  const std::vector<pid_t> engine = engine_processes_under(program.core);
  ASSERT_FALSE(engine.empty()) << "no web process under the core";

  program.page->script(
      "setTimeout(() => { const end = Date.now() + 120000; while (Date.now() < end); }, 300); return 0");
  std::this_thread::sleep_for(1s);  // the script has begun
  program.type("alt+F4");
  ASSERT_TRUE(program.core_ended()) << "the window manager's close did not end the program";
  const auto left = [&] {
    std::vector<pid_t> alive;
    for (const pid_t pid : engine) {
      if (!ended(pid)) alive.push_back(pid);
    }
    return alive;
  };
  std::this_thread::sleep_for(5s);
  std::string names;
  for (const pid_t pid : left())
    names += " " + process(pid).value_or(Process{}).name + " " + std::to_string(pid);
  EXPECT_TRUE(left().empty()) << "still running 5 s after the close:" << names;
}

}  // namespace
}  // namespace e2e
