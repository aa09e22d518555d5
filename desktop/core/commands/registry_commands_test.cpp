/*
 * Runs the registry commands through the command table and dispatcher and compares their whole
 * answers, successes as JSON text and failures with a marker. A derived fixture points
 * XDG_CONFIG_HOME at a fresh temporary folder for each of its tests, so that their writes stay out
 * of the user's own store. The lookup of the program that opens an extension is checked against
 * the test desktop and runs on the plain fixture.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include <gtest/gtest.h>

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

struct RegistryCalls : ::testing::Test {
  App app;
  BlockingPool pool;
  CommandTable table{all_command_rows()};
  Dispatcher dispatcher{table, app, pool};

  // The body of the answer; failures are marked "failure: ".
  std::string call(const std::string& name, const nlohmann::json& args = nlohmann::json::object()) {
    // A promise serves both a callback that runs inside invoke and one that comes later from
    // another thread.
    std::promise<Answer> answered;
    auto future = answered.get_future();
    EXPECT_TRUE(dispatcher.invoke({name, args.dump(), "window-1", [&](Answer a) { answered.set_value(std::move(a)); }}));
    EXPECT_EQ(future.wait_for(30s), std::future_status::ready) << name;
    Answer a = future.get();
    return (a.kind == Answer::Kind::Failure ? "failure: " : "") + a.body;
  }
};

// Each registry test has a configuration folder of its own.
struct RegistryCommands : RegistryCalls {
  fs::path home;
  std::string saved;
  bool had = false;
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vamu-registry-commands-XXXXXX").string();
    home = ::mkdtemp(pattern.data());
    // The old value is copied before setenv, which may invalidate the pointer from getenv. The
    // flag tells an unset variable from an empty one, so TearDown can restore either state.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved = old, had = true;
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  }
  void TearDown() override {
    had ? ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    fs::remove_all(home, ignored);
  }
  // SetUp only names the config folder and does not create it, so a test that writes this file
  // itself must create the parent folders first.
  fs::path store() const { return home / "config" / "vamu" / "registry.json"; }
};

TEST_F(RegistryCommands, values_are_set_read_and_deleted_with_the_pages_answers) {
  const std::string key = R"(Software\Classes\Vamu.jpg\shell\open\command)";
  struct Case {
    const char* command;
    nlohmann::json args;
    std::string answer;
  };
  // The rows share one store and depend on their order. The first set answers true, the same set
  // again changes nothing and answers false, and the two deletes go the same way. The read in
  // other letter case must find the value written before it, and an absent value reads as an empty
  // text, not as a failure.
  const Case cases[] = {
      {"registry_get", {{"key", key}, {"name", ""}}, R"("")"},
      {"registry_set", {{"key", key}, {"name", ""}, {"value", R"("/usr/bin/vamu" "%1")"}}, "true"},
      {"registry_set", {{"key", key}, {"name", ""}, {"value", R"("/usr/bin/vamu" "%1")"}}, "false"},
      {"registry_get", {{"key", R"(software\classes\VAMU.JPG\Shell\Open\Command)"}, {"name", ""}},
       R"("\"/usr/bin/vamu\" \"%1\"")"},
      {"registry_get", {{"key", key}, {"name", "FriendlyTypeName"}}, R"("")"},
      {"registry_delete", {{"key", key}, {"name", ""}}, "true"},
      {"registry_delete", {{"key", key}, {"name", ""}}, "false"},
      {"registry_delete", {{"key", R"(Software\Nowhere)"}, {"name", "x"}}, "false"},
      {"registry_set", {{"key", key}, {"value", "v"}}, "failure: command registry_set: the argument name is missing"},
      {"registry_get", {{"key", 7}, {"name", ""}},
       "failure: command registry_get: the argument key must be a text, not 7"},
      {"registry_notify", nlohmann::json::object(), "null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(c.command, c.args), c.answer) << c.command << " " << c.args.dump();
  }
}

TEST_F(RegistryCommands, a_damaged_store_answers_its_code_and_is_kept) {
  fs::create_directories(store().parent_path());
  // The text stops inside an array, so it cannot be parsed as JSON.
  std::ofstream(store()) << R"({"keys": [)";
  EXPECT_EQ(call("registry_get", {{"key", "Software\\A"}, {"name", "n"}}),
            R"(failure: registry: could not read Software\A, windows error 1015)");
  EXPECT_EQ(call("registry_set", {{"key", "Software\\A"}, {"name", "n"}, {"value", "v"}}),
            R"(failure: registry: could not open Software\A, windows error 1015)");
  EXPECT_EQ(call("registry_delete", {{"key", "Software\\A"}, {"name", "n"}}),
            R"(failure: registry: could not delete from Software\A, windows error 1015)");
  // The set and the delete above must leave the unreadable file exactly as it was, not replace it
  // with a new store.
  std::ifstream in(store());
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), R"({"keys": [)");
}

TEST_F(RegistryCalls, registry_opens_answers_the_program_or_nothing) {
  const auto& desktop = brisol::testing::test_desktop();
  // ordered_json keeps name before executable, as the command writes them; plain json would sort
  // the keys and put executable first.
  EXPECT_EQ(call("registry_opens", {{"extension", ".vamuview"}}),
            nlohmann::ordered_json({{"name", "Vamu Test Viewer"}, {"executable", desktop.viewer.string()}}).dump());
  // An extension without a program is a success with both fields empty.
  EXPECT_EQ(call("registry_opens", {{"extension", ".vamu-nothing-opens-this"}}), R"({"name":"","executable":""})");
  EXPECT_EQ(call("registry_opens"), "failure: command registry_opens: the argument extension is missing");
}

}  // namespace
}  // namespace desktop
