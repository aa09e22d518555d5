// The folder search through the command table on a real tree, against the
// cases the page's test disk answers too (desktop/page/src/folders/testdata/
// folder_search_cases.json): the pager's tests stand on that test disk, so
// both must walk the tree alike.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>

#include "desktop/core/commands/command_modules.h"
#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/dispatch/command_table.h"
#include "desktop/core/dispatch/dispatcher.h"
#include "desktop/core/state/app.h"
#include "tarvo/listing/folder_search.h"
#include "tarvo/listing/test_tree.h"

namespace desktop {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

TEST(FolderSearchForThePage, answers_the_cases_the_page_test_disk_answers) {
  std::ifstream in(VAMU_SOURCE_DIR "/desktop/page/src/folders/testdata/folder_search_cases.json");
  ASSERT_TRUE(in.good());
  const json shared = json::parse(in);

  tarvo::testing::TempTree tree;
  for (const auto& file : shared["files"]) tree.file(file.get<std::string>());
  for (const auto& folder : shared["folders"]) tree.folder(folder.get<std::string>());
  const auto above = static_cast<std::int64_t>(tarvo::path_ancestors(tree.root()).size());
  const auto relative = [&](const std::string& path) {
    return path == tree.root() ? std::string() : path.substr(tree.root().size() + 1);
  };

  App app;
  BlockingPool pool;
  CommandTable table{all_command_rows()};
  Dispatcher dispatcher{table, app, pool};

  for (const auto& c : shared["cases"]) {
    const json args = {{"from", tree.path(c["from"].get<std::string>())},
                       {"forward", c["forward"]},
                       {"extensions", shared["extensions"]},
                       {"want", c["want"]},
                       {"examine", c["examine"]}};
    std::promise<Answer> answered;
    auto future = answered.get_future();
    ASSERT_TRUE(dispatcher.invoke(
        {"find_folders", args.dump(), "window-1", [&](Answer a) { answered.set_value(std::move(a)); }}));
    ASSERT_EQ(future.wait_for(60s), std::future_status::ready);
    const Answer a = future.get();
    ASSERT_EQ(a.kind, Answer::Kind::Json) << a.body;
    const json found = json::parse(a.body);

    json folders = json::array();
    for (const auto& folder : found["folders"]) folders.push_back({relative(folder["path"]), folder["files"]});
    const json got = {{"folders", folders},
                      {"stopped", relative(found["stopped"])},
                      {"done", found["done"]},
                      {"examined", found["examined"].get<std::int64_t>() - above},
                      {"refused", found["refused"]}};
    const json want = {{"folders", c["folders"]},
                       {"stopped", c["stopped"]},
                       {"done", c["done"]},
                       {"examined", c["examined"]},
                       {"refused", c["refused"]}};
    EXPECT_EQ(got, want) << c.dump();
  }
}

}  // namespace
}  // namespace desktop
