/*
 * Drives the launch commands and process_open from a JSON argument text through the command table
 * and dispatcher to the finished answer. The fixture's call blocks until the answer callback has
 * run and folds the answer into one string, so an expectation compares a whole reply. Successful
 * opens are also checked by their effect, through what the test desktop recorded for its file
 * viewer and its folder program.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "brisol/opener/desktop_fixture_test.h"
#include "desktop/core/commands/command_modules.h"
#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/dispatch/command_table.h"
#include "desktop/core/dispatch/dispatcher.h"
#include "desktop/core/state/app.h"

namespace fs = std::filesystem;

namespace desktop {
namespace {

using namespace std::chrono_literals;

struct OpenerCommands : ::testing::Test {
  App app;
  BlockingPool pool;
  CommandTable table{all_command_rows()};
  // Built from the three members above, so it must stay declared after them: members are built in
  // this order and destroyed in reverse.
  Dispatcher dispatcher{table, app, pool};

  // The body of the answer; failures are marked "failure: ".
  std::string call(const std::string& name, const nlohmann::json& args = nlohmann::json::object()) {
    std::promise<Answer> answered;
    auto future = answered.get_future();
    EXPECT_TRUE(dispatcher.invoke(
        {name, args.dump(), "window-1", [&](Answer a) { answered.set_value(std::move(a)); }}));
    // The wait only reports a late answer under the command's name. get() then still waits for it,
    // which keeps the promise alive for the callback that refers to it.
    EXPECT_EQ(future.wait_for(30s), std::future_status::ready) << name;
    Answer a = future.get();
    return (a.kind == Answer::Kind::Failure ? "failure: " : "") + a.body;
  }
};

TEST_F(OpenerCommands, the_launch_commands_always_fail_here) {
  EXPECT_EQ(call("launch_opens", {{"extension", ".jpg"}}),
            "failure: launch: there is no launch service on this platform");
  EXPECT_EQ(call("launch_set", {{"extension", ".mkv"}}),
            "failure: launch: there is no launch service on this platform");
  // The missing argument is refused before the launch service is asked, so the text names the
  // command instead.
  EXPECT_EQ(call("launch_set"), "failure: command launch_set: the argument extension is missing");
}

TEST_F(OpenerCommands, process_open_opens_files_folders_and_addresses) {
  const auto& desktop = brisol::testing::test_desktop();
  std::string pattern = (fs::temp_directory_path() / "vamu-process-open-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so it needs a writable string.
  const fs::path folder = ::mkdtemp(pattern.data());
  std::ofstream(folder / "clip.vamuview") << "x";

  EXPECT_EQ(call("process_open", {{"target", (folder / "clip.vamuview").string()}}), "null");
  EXPECT_EQ(brisol::testing::TestDesktop::recorded(desktop.viewer), (folder / "clip.vamuview").string());
  EXPECT_EQ(call("process_open", {{"target", folder.string()}}), "null");
  EXPECT_EQ(brisol::testing::TestDesktop::recorded(desktop.folders), folder.string());

  const std::string missing = (folder / "gone.vamuview").string();
  EXPECT_EQ(call("process_open", {{"target", missing}}),
            "failure: could not open " + missing + ": No such file or directory (os error 2)");
  // An address goes to its scheme's handler as it comes; the test desktop
  // has none for this one.
  EXPECT_EQ(call("process_open", {{"target", "vamu-none:settings?page=1"}}),
            "failure: could not open vamu-none:settings?page=1: Operation not supported (os error 95)");
  EXPECT_EQ(call("process_open", {{"target", true}}),
            "failure: command process_open: the argument target must be a text, not true");
  std::error_code ignored;
  // The error_code form keeps a failed cleanup from throwing.
  fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace desktop
