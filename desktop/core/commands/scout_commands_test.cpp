/*
 * Checks scout_tip from a raw JSON argument text to the finished answer: the exact JSON for a tiny
 * file, and the failure texts for bad paths and bad arguments. Here call returns the Answer
 * itself, so a test can look at its kind as well as its body.
 */
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "desktop/core/commands/command_modules.h"
#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/dispatch/command_table.h"
#include "desktop/core/dispatch/dispatcher.h"
#include "desktop/core/state/app.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;

struct ScoutTip : ::testing::Test {
  App app;
  BlockingPool pool;
  CommandTable table{all_command_rows()};
  Dispatcher dispatcher{table, app, pool};
  // The process id keeps test runs side by side out of each other's folder.
  fs::path folder = fs::temp_directory_path() / ("vamu-scout-tip-" + std::to_string(::getpid()));

  void SetUp() override { fs::create_directories(folder); }
  void TearDown() override { fs::remove_all(folder); }

  Answer call(const std::string& args) {
    std::promise<Answer> answered;
    auto future = answered.get_future();
    EXPECT_TRUE(dispatcher.invoke({"scout_tip", args, "window-1", [&](Answer a) { answered.set_value(std::move(a)); }}));
    EXPECT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    return future.get();
  }
  // Dumping the path as a JSON string adds the quotes and escapes what needs it, so the result can
  // be joined into an argument text.
  std::string quoted(const fs::path& p) { return nlohmann::json(p.string()).dump(); }
};

TEST_F(ScoutTip, answers_the_tips_own_json_text) {
  std::ofstream(folder / "a.exe", std::ios::binary) << "MZ";
  const Answer a = call(R"({"path":)" + quoted(folder / "a.exe") + "}");
  EXPECT_EQ(a.kind, Answer::Kind::Json);
  // The file holds just the two bytes of MZ, both printable, hence printable 2 and zero for the
  // other counts.
  EXPECT_EQ(a.body,
            R"({"format":"exe","text":true,"reading":{"details":"signature only","reads":1,"depth":2,)"
            R"("counts":{"nul":0,"control":0,"printable":2,"high":0}}})");
}

TEST_F(ScoutTip, failures_are_the_scouts_texts) {
  Answer a = call(R"({"path":)" + quoted(folder / "missing") + "}");
  EXPECT_EQ(a.kind, Answer::Kind::Failure);
  EXPECT_EQ(a.body, "scout: " + (folder / "missing").string() + ": No such file or directory (os error 2)");
  a = call(R"({"path":)" + quoted(folder) + "}");
  EXPECT_EQ(a.body, "scout: not a regular file: " + folder.string());
  // Bad arguments are refused before any file is looked at, so these texts start with the command,
  // not with the scout.
  a = call(R"({"path":7})");
  EXPECT_EQ(a.body, "command scout_tip: the argument path must be a text, not 7");
  a = call(R"({})");
  EXPECT_EQ(a.body, "command scout_tip: the argument path is missing");
}

}  // namespace
}  // namespace desktop
