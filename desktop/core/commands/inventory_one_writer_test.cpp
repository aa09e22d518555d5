// One writer for an inventory output, whoever starts it: a window's run
// (this process's core, every window's being a process of its own) and
// command-line runs (`vamu --inventory`, processes of their own), onto one
// output in either order. The later run is refused, whichever spelling of
// the file it names, and leaves the file alone; the first ends by itself
// with its file whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "desktop/core/commands/command_modules.h"
#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/dispatch/command_table.h"
#include "desktop/core/dispatch/dispatcher.h"
#include "desktop/core/state/app.h"
#include "desktop/core/workers/testing/held_inventory.h"
#include "plim/json_read.h"
#include "tarvo/inventory/records.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;
namespace inv = tarvo::inventory;
using nlohmann::json;

constexpr std::uint64_t large_size = 64ull << 30;

std::string whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inv::Options digesting() {
  inv::Options options;
  options.sha256 = true;
  return options;
}

// How a run ended: its final Progress, or its failure text.
struct Ended {
  bool ok = false;
  std::string text;
  int code = 0;  // a command-line run's exit code
};

// "vamu --inventory", its request written and its input kept open while it
// runs (closing it would be the stop).
class CommandLineRun {
 public:
  CommandLineRun(const fs::path& tree, const fs::path& output)
      : run_(inv::request_json({tree.string(), output.string(), digesting()}) + "\n") {}

  Ended end() {
    const auto end = run_.end();
    Ended ended;
    ended.code = end.code;
    ended.ok = ended.code == 0;
    ended.text = ended.ok ? end.out : end.err;
    if (!ended.text.empty() && ended.text.back() == '\n') ended.text.pop_back();
    EXPECT_TRUE(ended.ok || end.out.empty()) << "a failed run prints no progress: " << end.out;
    return ended;
  }

 private:
  workers_testing::HeldInventory run_;
};

enum class Starter { Window, CommandLine };

const char* starter_name(Starter s) { return s == Starter::Window ? "a window" : "the command line"; }

struct OneWriter : ::testing::Test {
  App app;
  BlockingPool pool;
  CommandTable table{all_command_rows()};
  Dispatcher dispatcher{table, app, pool};
  fs::path folder = fs::temp_directory_path() / ("vamu-one-writer-" + std::to_string(::getpid()));

  void SetUp() override {
    // The output locks of this process and of the command-line runs live here.
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    fs::create_directories(folder / "small");
    std::ofstream(folder / "small" / "c.txt") << "gamma";
  }
  void TearDown() override {
    ::unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(folder);
  }

  // Two small files, then one whose digest takes minutes (it costs no disk).
  fs::path slow_tree(const std::string& name) {
    const fs::path tree = folder / name;
    fs::create_directories(tree);
    std::ofstream(tree / "a.txt") << "alpha";
    std::ofstream(tree / "b.txt") << "beta!";
    const int fd = ::open((tree / "z-large").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(large_size)), 0);
    ::close(fd);
    return tree;
  }

  // Starts a run and answers the function that waits for its end.
  std::function<Ended()> start(Starter starter, const fs::path& tree, const fs::path& output) {
    if (starter == Starter::CommandLine) {
      auto run = std::make_shared<CommandLineRun>(tree, output);
      return [run] { return run->end(); };
    }
    const std::string args = json{{"folder", tree.string()},
                                  {"output", output.string()},
                                  {"options", json::parse(inv::options_json(digesting()))}}
                                 .dump();
    auto answered = std::make_shared<std::promise<Answer>>();
    auto future = std::make_shared<std::future<Answer>>(answered->get_future());
    EXPECT_TRUE(dispatcher.invoke(
        {"inventory_take", args, "window-1", [answered](Answer a) { answered->set_value(a); }}));
    return [future] {
      EXPECT_EQ(future->wait_for(std::chrono::seconds(120)), std::future_status::ready);
      const Answer a = future->get();
      return Ended{a.kind == Answer::Kind::Json, a.body, 0};
    };
  }
};

// The entries of an output file, each split into its four fields.
struct Entry {
  std::string tips;
  std::string path;
  std::string size;
  json record;
};

std::vector<Entry> entries_of(const std::string& text) {
  std::vector<Entry> entries;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    Entry e;
    const std::size_t path_at = line.find(' ') + 1;
    std::size_t close = path_at + 1;
    while (close < line.size() && line[close] != '"') close += line[close] == '\\' ? 2u : 1u;
    const std::size_t size_at = close + 2;
    const std::size_t record_at = line.find(' ', size_at) + 1;
    e.tips = line.substr(0, path_at - 1);
    const auto path = plim::read_json(line.substr(path_at, close + 1 - path_at));
    e.path = path && path->is_string() ? path->get<std::string>() : "<no path>";
    e.size = line.substr(size_at, record_at - 1 - size_at);
    const auto record = plim::read_json(line.substr(record_at));
    e.record = record ? json::parse(record->dump()) : json("<no record>");
    entries.push_back(std::move(e));
  }
  return entries;
}

TEST_F(OneWriter, a_later_run_from_any_process_is_refused_untouched_and_the_first_file_ends_whole) {
  struct Case {
    Starter first;
    Starter later;
    // The later run's name for the output file.
    fs::path (*spelling)(const fs::path& top, const fs::path& output);
  };
  const Case cases[] = {
      {Starter::Window, Starter::CommandLine, [](const fs::path&, const fs::path& output) { return output; }},
      {Starter::CommandLine, Starter::Window, [](const fs::path&, const fs::path& output) { return output; }},
      {Starter::CommandLine, Starter::CommandLine,
       [](const fs::path&, const fs::path& output) { return output; }},
      {Starter::CommandLine, Starter::Window,
       [](const fs::path& top, const fs::path& output) {
         // Through a link to the output's folder.
         fs::create_directory_symlink(output.parent_path(), top / "linked");
         return top / "linked" / output.filename();
       }},
      {Starter::Window, Starter::CommandLine,
       [](const fs::path& top, const fs::path& output) {
         fs::create_hard_link(output, top / "hard-link.txt");
         return top / "hard-link.txt";
       }},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string what = std::string(starter_name(c.first)) + " first, then " + starter_name(c.later) +
                             ", case " + std::to_string(++number);
    const fs::path tree = slow_tree("tree-" + std::to_string(number));
    fs::create_directories(folder / ("out-" + std::to_string(number)));
    const fs::path output = folder / ("out-" + std::to_string(number)) / "vamu-inventory.txt";
    std::ofstream(output) << "an earlier inventory, emptied by the first run\n";

    auto first = start(c.first, tree, output);
    std::string before;
    for (int i = 0; i < 120000 && before.find((tree / "b.txt").string()) == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      before = whole_file(output);
    }
    ASSERT_NE(before.find((tree / "b.txt").string()), std::string::npos)
        << what << ": the first run never reached its large file: " << before;

    const fs::path again = c.spelling(folder, output);
    const Ended refused = start(c.later, folder / "small", again)();
    EXPECT_FALSE(refused.ok) << what;
    EXPECT_EQ(refused.text, "inventory: one is already writing " + again.string()) << what;
    if (c.later == Starter::CommandLine) {
      EXPECT_EQ(refused.code, 1) << what;
    }
    EXPECT_EQ(whole_file(output), before) << what << ": the refused run left the file alone";

    // Cut short under the first run's digest, the large file ends it: an
    // error entry for that file, and the run is done.
    ASSERT_EQ(::truncate((tree / "z-large").c_str(), 0), 0);
    const Ended done = first();
    ASSERT_TRUE(done.ok) << what << ": " << done.text;
    const auto progress = inv::progress_from_text(done.text);
    ASSERT_TRUE(progress) << done.text;
    EXPECT_FALSE(progress->stopped) << what;
    EXPECT_EQ(progress->files, 3u) << what;

    const std::string text = whole_file(output);
    EXPECT_EQ(text.find('\0'), std::string::npos) << what << ": no hole in the file";
    EXPECT_TRUE(text.starts_with(before)) << what;
    const auto entries = entries_of(text);
    ASSERT_EQ(entries.size(), 3u) << what << ": " << text;
    EXPECT_EQ(entries[0].path, (tree / "a.txt").string());
    EXPECT_EQ(entries[0].size, "5");
    EXPECT_EQ(entries[0].tips.size(), 52u);
    EXPECT_EQ(entries[0].record["hash"]["sha256"], "R3J7NLLILOKZ5LLQEJIY4GXXNTMBN6HI5R6M3WQ62QAY5DZCEP4A")
        << what;
    EXPECT_EQ(entries[1].path, (tree / "b.txt").string());
    EXPECT_EQ(entries[2].path, (tree / "z-large").string());
    EXPECT_EQ(entries[2].size, std::to_string(large_size));
    EXPECT_TRUE(entries[2]
                    .record.value("error", "")
                    .starts_with("the file was " + std::to_string(large_size) + " bytes when opened and "))
        << entries[2].record.dump();
  }
}

}  // namespace
}  // namespace desktop
