/*
 * Sends the machine commands through the real command table and dispatcher and checks the JSON
 * they answer. Each test gets a fresh App without a shell; setting app.shell to the fake one is
 * what turns on the web view list and the screen size. The memory tests compare the report with
 * this process and with a real child process started under a helper's name, so they need Linux's
 * /proc and /bin/sleep. The uptime test first records the start time that the command measures
 * from.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <thread>

#include "brisol/machine/memory.h"
#include "desktop/core/commands/command_modules.h"
#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/dispatch/command_table.h"
#include "desktop/core/dispatch/dispatcher.h"
#include "desktop/core/state/app.h"
#include "desktop/core/state/start_time.h"
#include "desktop/core/windows/shell.h"

extern char** environ;

namespace desktop {
namespace {

using namespace std::chrono_literals;

// A shell that swallows events and answers whatever size the test has put into screen, so sizes no
// real display gives can be tried.
struct FakeShell : Shell {
  ScreenSize screen;
  void emit(const std::string&, std::string_view, std::string) override {}
  void forget_video_surface(const std::string&) override {}
  void exit(int) override {}
  ScreenSize screen_size() override { return screen; }
};

struct MachineCommands : ::testing::Test {
  App app;
  FakeShell shell;
  BlockingPool pool;
  CommandTable table{all_command_rows()};
  Dispatcher dispatcher{table, app, pool};

  Answer call(const std::string& name, const std::string& args = "{}",
              const std::string& window = "window-1") {
    // The callback holds this local promise by reference. That works because get() below does not
    // return before the answer is set, even if the 60 second check has already failed.
    std::promise<Answer> answered;
    auto future = answered.get_future();
    EXPECT_TRUE(dispatcher.invoke({name, args, window, [&](Answer a) { answered.set_value(std::move(a)); }}));
    EXPECT_EQ(future.wait_for(60s), std::future_status::ready);
    return future.get();
  }
  nlohmann::json json(const std::string& name) {
    // A refusal is plain text, not JSON. The kind is checked first so that the refusal shows in
    // the test's output before the parse fails on it.
    Answer a = call(name);
    EXPECT_EQ(a.kind, Answer::Kind::Json) << a.body;
    return nlohmann::json::parse(a.body);
  }
};

TEST_F(MachineCommands, memory_report_keeps_its_keys_in_order_with_this_process_as_host) {
  Answer a = call("memory_report");
  ASSERT_EQ(a.kind, Answer::Kind::Json) << a.body;
  EXPECT_TRUE(a.body.starts_with(R"({"installed":)")) << a.body;
  // Parsed as ordered_json so that the keys collected below stand in the order they were sent, not
  // sorted.
  auto report = nlohmann::ordered_json::parse(a.body);
  std::vector<std::string> keys;
  for (auto& [key, value] : report.items()) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"installed", "total", "used", "available", "details", "processes"}));
  EXPECT_EQ(report["total"].get<std::uint64_t>(), brisol::total_memory());
  EXPECT_LE(report["used"].get<std::uint64_t>(), report["total"].get<std::uint64_t>());
  EXPECT_EQ(report["details"][0]["name"], "Committed");
  EXPECT_EQ(report["details"][1]["name"], "Commit limit");
  ASSERT_EQ(report["processes"].size(), 1u) << "no shell, so no web view";
  // The first 8 characters of the entry's text are exactly {"kind":, which shows that kind is
  // written before pid and bytes.
  EXPECT_EQ(report["processes"][0].dump().substr(0, 8), R"({"kind":)");
  EXPECT_EQ(report["processes"][0]["kind"], "host");
  EXPECT_EQ(report["processes"][0]["pid"].get<pid_t>(), ::getpid());
  EXPECT_GT(report["processes"][0]["bytes"].get<std::uint64_t>(), 0u);

  // An empty label stands for a web view without a window; the command refuses it before gathering
  // any figures.
  EXPECT_EQ(call("memory_report", "{}", "").body,
            "command memory_report: the calling web view has no window");
}

TEST_F(MachineCommands, memory_report_lists_the_web_views_helpers_among_our_children) {
  // A stand-in helper: a copy of sleep under the web process's name.
  const auto folder = std::filesystem::temp_directory_path() / ("vamu-helper-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto program = folder / "WebKitWebProcess";
  std::filesystem::copy_file("/bin/sleep", program, std::filesystem::copy_options::overwrite_existing);
  std::string path = program.string(), seconds = "30";
  // posix_spawn takes pointers to writable characters and a closing null, hence the two named
  // strings, which have to outlive the call.
  char* argv[] = {path.data(), seconds.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ), 0);
  // The report knows a helper by its program; wait until the child runs it.
  const auto proc_exe = std::filesystem::path("/proc") / std::to_string(child) / "exe";
  // The exe link in /proc names the resolved path. If the temporary folder were reached through a
  // symbolic link, the path as built would never equal it.
  const auto helper = std::filesystem::canonical(program);
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  std::error_code unreadable;
  // While the link cannot be read, read_symlink reports through the error code and returns an
  // empty path, which differs from helper, so the loop goes on until the deadline.
  while (std::filesystem::read_symlink(proc_exe, unreadable) != helper &&
         std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(5ms);

  app.shell = &shell;
  auto report = json("memory_report");
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  std::filesystem::remove_all(folder);

  // Checked only after the child is killed and reaped and the folder removed, because a failed
  // ASSERT leaves the test at once and would skip that clean-up.
  ASSERT_EQ(report["processes"].size(), 2u) << report.dump();
  EXPECT_EQ(report["processes"][1]["kind"], "renderer");
  EXPECT_EQ(report["processes"][1]["pid"].get<pid_t>(), child);
  EXPECT_GT(report["processes"][1]["bytes"].get<std::uint64_t>(), 0u);
}

TEST_F(MachineCommands, panel_resolution_answers_the_screen_or_nothing) {
  EXPECT_EQ(call("panel_resolution").body, R"({"x":0,"y":0})") << "no shell";
  app.shell = &shell;
  struct Case {
    std::int64_t width, height;
    const char* body;
  };
  // A zero or negative side, even beside a good one, has to blank both figures.
  const Case cases[] = {
      {1920, 1080, R"({"x":1920,"y":1080})"},
      {3840, 2160, R"({"x":3840,"y":2160})"},
      {0, 1080, R"({"x":0,"y":0})"},
      {1920, -1, R"({"x":0,"y":0})"},
      {0, 0, R"({"x":0,"y":0})"},
  };
  for (const Case& c : cases) {
    shell.screen = {c.width, c.height};
    EXPECT_EQ(call("panel_resolution").body, c.body);
  }
}

TEST_F(MachineCommands, uptime_process_measures_the_process_and_its_start_up) {
  record_start_time();
  std::this_thread::sleep_for(30ms);
  Answer a = call("uptime_process");
  EXPECT_TRUE(a.body.starts_with(R"({"process":)")) << a.body;
  auto uptimes = nlohmann::json::parse(a.body);
  const auto main = uptimes["main"].get<std::uint64_t>();
  // The sleep sets the lower bound: at least 30 ms have passed since the start time was recorded.
  // The upper bound of ten seconds leaves room for a slow machine while still catching a wrong
  // unit or clock.
  EXPECT_GE(main, 30u);
  EXPECT_LT(main, 10'000u);
  // The sum allows 20 ms of difference between the two figures: 95 against 110 passes as 115,
  // while 85 against 110 fails as 105.
  EXPECT_GE(uptimes["process"].get<std::uint64_t>() + 20, main) << "the process began before its start-up";
}

}  // namespace
}  // namespace desktop
