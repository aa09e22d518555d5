// The harness itself: what a failure says of an answer the test did not
// expect, and the fences that keep the pager's walk among the test's folders.
#include "desktop/core/e2e/harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace e2e {
namespace {

// The text `as` throws for an answer that is not a text.
std::string failure_for_text(const nlohmann::json& answer) {
  try {
    as<std::string>(answer);
  } catch (const UnexpectedAnswer& failure) {
    return failure.what();
  }
  return "no failure";
}

TEST(Harness, an_answer_of_another_kind_names_what_was_expected_and_what_came) {
  struct Row {
    nlohmann::json answer;
    std::string says;
  };
  const Row rows[] = {
      {{{"error", "script timeout"},
        {"message", "took too long"},
        {"stacktrace", ""},
        {"script", "return 1"}},
       "expected a text, but the driver answered script timeout: took too long (the script: return 1)"},
      {{{"script_error", "TypeError: null is not an object"}, {"script", "return x.y"}},
       "expected a text, but the script failed: TypeError: null is not an object (the script: return x.y)"},
      {{{"ok", false}, {"error", "disk: no such file"}},
       "expected a text, but the command failed: disk: no such file"},
      {{{"width", 3}}, "expected a text, but the answer was {\"width\":3}"},
      {nullptr, "expected a text, but the answer was null"},
  };
  for (const Row& row : rows) EXPECT_EQ(failure_for_text(row.answer), row.says) << row.answer.dump();

  EXPECT_EQ(as<std::string>(nlohmann::json("drawn")), "drawn");
  EXPECT_EQ(as<int>(nlohmann::json(7)), 7);
  EXPECT_THROW(as<bool>(nlohmann::json("true")), UnexpectedAnswer);
  EXPECT_THROW(as<double>(nlohmann::json::object()), UnexpectedAnswer);
  // A long answer is cut short, so the message stays readable.
  EXPECT_LT(failure_for_text(nlohmann::json::array({std::string(5000, 'x')})).size(), 2100u);
}

// The core's folder search, as the pager calls it, from a folder of the
// test's home in both directions: every folder with pictures it finds, up to
// the twenty a page and its look-ahead may ask for, is one the test made.
TEST(Harness, the_pagers_walk_from_the_home_meets_only_the_tests_own_folders) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  const fs::path folder = desktop.home() / "Pictures";
  fs::create_directories(folder);
  std::ofstream(folder / "one.png") << "not read";
  const fs::path root = desktop.home().parent_path();
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forward" : "backward");
    const auto found = page.invoke("find_folders", {{"from", folder.string()},
                                                    {"forward", forward},
                                                    {"extensions", {".png", ".jpg", ".svg"}},
                                                    {"want", 20},
                                                    {"examine", 1000}});
    ASSERT_EQ(found["ok"], true) << described(found);
    const auto& folders = found["value"]["folders"];
    ASSERT_EQ(folders.size(), 20u) << found.dump();
    for (const auto& met : folders) {
      EXPECT_TRUE(as<std::string>(met["path"]).starts_with(root.string() + "/")) << met.dump();
    }
    EXPECT_LE(found["value"]["examined"], 100) << "the walk stayed near the home: " << found.dump();
  }
}

}  // namespace
}  // namespace e2e
