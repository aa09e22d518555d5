#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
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
#include "tarvo/inventory/records.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using std::chrono::seconds;

constexpr const char* quick =
    R"({"sha1":false,"sha256":false,"blake3":false,"indent":false,"video":[],"sandbox":false})";
constexpr const char* hashing =
    R"({"sha1":false,"sha256":true,"blake3":false,"indent":false,"video":[],"sandbox":false})";

struct InventoryCommands : ::testing::Test {
  App app;
  BlockingPool pool;
  CommandTable table{all_command_rows()};
  Dispatcher dispatcher{table, app, pool};
  fs::path folder = fs::temp_directory_path() / ("vamu-inventory-commands-" + std::to_string(::getpid()));

  void SetUp() override {
    // The locks that keep other processes off an output live here.
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    fs::create_directories(folder / "tree" / "sub");
    std::ofstream(folder / "tree" / "a.txt") << "alpha";
    std::ofstream(folder / "tree" / "sub" / "b.txt") << "beta!";
    // A large file that costs no disk: long enough to watch and stop.
    fs::create_directories(folder / "big");
    const int fd = ::open((folder / "big" / "sparse").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 64LL << 30), 0);
    ::close(fd);
  }
  void TearDown() override {
    ::unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(folder);
  }

  std::string quoted(const fs::path& p) { return json(p.string()).dump(); }
  std::string take_args(const fs::path& tree, const fs::path& output, const char* options) {
    return R"({"folder":)" + quoted(tree) + R"(,"output":)" + quoted(output) + R"(,"options":)" + options +
           "}";
  }

  std::future<Answer> take(const std::string& args, const std::string& window = "window-1") {
    auto answered = std::make_shared<std::promise<Answer>>();
    auto future = answered->get_future();
    EXPECT_TRUE(dispatcher.invoke(
        {"inventory_take", args, window, [answered](Answer a) { answered->set_value(std::move(a)); }}));
    return future;
  }
  Answer sync(const char* name, const fs::path& output) {
    Answer answer;
    EXPECT_TRUE(dispatcher.invoke({name, R"({"output":)" + quoted(output) + "}", "window-1",
                                   [&](Answer a) { answer = std::move(a); }}));
    return answer;
  }
  static Answer wait(std::future<Answer>& future) {
    EXPECT_EQ(future.wait_for(seconds(120)), std::future_status::ready);
    return future.get();
  }
  // Waits until the run is reading its large file.
  void until_reading(const fs::path& output) {
    for (int i = 0; i < 60000; ++i) {
      const Answer a = sync("inventory_progress", output);
      if (a.body != "null") {
        const auto p = tarvo::inventory::progress_from_text(a.body);
        EXPECT_TRUE(p) << a.body;
        if (p && p->read > 0) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "the run never began to read";
  }
};

TEST_F(InventoryCommands, take_answers_the_final_progress_and_is_gone_afterwards) {
  EXPECT_EQ(sync("inventory_progress", folder / "out.txt").body, "null");
  auto done = take(take_args(folder / "tree", folder / "out.txt", quick));
  const Answer a = wait(done);
  ASSERT_EQ(a.kind, Answer::Kind::Json) << a.body;
  EXPECT_EQ(a.body, R"({"folders":2,"files":2,"bytes":10,"size":5,"read":0,"path":)" +
                        quoted(folder / "tree" / "sub" / "b.txt") + R"(,"stopped":false})");
  EXPECT_EQ(sync("inventory_progress", folder / "out.txt").body, "null");
  std::ifstream out(folder / "out.txt");
  std::string line;
  int lines = 0;
  while (std::getline(out, line)) ++lines;
  EXPECT_EQ(lines, 2);
}

TEST_F(InventoryCommands, a_run_is_followed_refused_twice_and_stopped) {
  const fs::path output = folder / "big.txt";
  auto running = take(take_args(folder / "big", output, hashing));
  until_reading(output);
  const auto live = tarvo::inventory::progress_from_text(sync("inventory_progress", output).body);
  ASSERT_TRUE(live);
  EXPECT_FALSE(live->stopped);
  EXPECT_EQ(live->path, (folder / "big" / "sparse").string());
  EXPECT_EQ(live->size, 64ull << 30);

  for (const fs::path& again : {output, folder / "." / "big.txt"}) {
    auto refused = take(take_args(folder / "tree", again, quick));
    const Answer a = wait(refused);
    EXPECT_EQ(a.kind, Answer::Kind::Failure);
    EXPECT_EQ(a.body, "inventory: one is already writing " + again.string());
  }
  // Another output runs beside it.
  auto beside = take(take_args(folder / "tree", folder / "other.txt", quick));
  EXPECT_EQ(wait(beside).kind, Answer::Kind::Json);

  EXPECT_EQ(sync("inventory_stop", folder / "nothing.txt").body, "null");
  EXPECT_EQ(sync("inventory_stop", output).body, "null");
  EXPECT_EQ(sync("inventory_stop", output).body, "null");
  const Answer stopped = wait(running);
  ASSERT_EQ(stopped.kind, Answer::Kind::Json) << stopped.body;
  const auto p = tarvo::inventory::progress_from_text(stopped.body);
  ASSERT_TRUE(p) << stopped.body;
  EXPECT_TRUE(p->stopped);
  EXPECT_EQ(p->files, 0u) << "the files counted are those written";
  EXPECT_GT(p->bytes, 0u);
  EXPECT_LT(p->bytes, 64ull << 30);
  EXPECT_EQ(fs::file_size(output), 0u) << "a file stopped in its digests has no entry";
  EXPECT_EQ(sync("inventory_progress", output).body, "null");
}

TEST_F(InventoryCommands, a_closing_window_stops_its_own_runs_only) {
  auto first = take(take_args(folder / "big", folder / "one.txt", hashing), "window-1");
  auto second = take(take_args(folder / "big", folder / "two.txt", hashing), "window-1");
  auto other = take(take_args(folder / "big", folder / "three.txt", hashing), "window-2");
  until_reading(folder / "one.txt");
  until_reading(folder / "two.txt");
  until_reading(folder / "three.txt");
  stop_window_inventories(app.inventories, "window-1");
  for (auto* run : {&first, &second}) {
    const auto p = tarvo::inventory::progress_from_text(wait(*run).body);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->stopped);
  }
  const auto still =
      tarvo::inventory::progress_from_text(sync("inventory_progress", folder / "three.txt").body);
  ASSERT_TRUE(still);
  EXPECT_FALSE(still->stopped);
  sync("inventory_stop", folder / "three.txt");
  EXPECT_TRUE(tarvo::inventory::progress_from_text(wait(other).body).value().stopped);
}

std::string whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Another window's core: a process of its own, as every window is, with an
// App, a pool and a dispatcher of its own. It takes `tree` into `output`,
// writes one byte to `ready` once the run has written two files and is
// reading its large one, and goes on until it is killed.
[[noreturn]] void other_core(const fs::path& tree, const fs::path& output, int ready) {
  App app;
  BlockingPool pool;
  CommandTable table{all_command_rows()};
  Dispatcher dispatcher{table, app, pool};
  const std::string args = R"({"folder":)" + json(tree.string()).dump() + R"(,"output":)" +
                           json(output.string()).dump() + R"(,"options":)" + hashing + "}";
  dispatcher.invoke({"inventory_take", args, "window-1", [](Answer) { ::_exit(3); }});
  const std::string ask = R"({"output":)" + json(output.string()).dump() + "}";
  for (int i = 0; i < 120000; ++i) {
    Answer a;
    dispatcher.invoke({"inventory_progress", ask, "window-1", [&](Answer got) { a = std::move(got); }});
    const auto p = tarvo::inventory::progress_from_text(a.body);
    if (p && p->files == 3 && p->read > 0) {
      if (::write(ready, "r", 1) != 1) ::_exit(4);
      for (;;) ::pause();
    }
    ::usleep(1000);
  }
  ::_exit(5);
}

TEST_F(InventoryCommands, an_output_another_process_writes_is_refused_untouched_until_that_process_ends) {
  // Two small files first, then a large one that takes minutes to digest.
  const fs::path slow = folder / "slow";
  fs::create_directories(slow);
  std::ofstream(slow / "a.txt") << "alpha";
  std::ofstream(slow / "b.txt") << "beta!";
  ASSERT_EQ(::link((folder / "big" / "sparse").c_str(), (slow / "z-large").c_str()), 0);
  const fs::path output = folder / "shared.txt";

  int ready[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) other_core(slow, output, ready[1]);
  ::close(ready[1]);
  struct Reap {
    pid_t pid;
    ~Reap() {
      if (pid <= 0) return;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } reap{other};
  pollfd wait_ready{ready[0], POLLIN, 0};
  char byte = 0;
  const bool reading = ::poll(&wait_ready, 1, 120000) == 1 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  ASSERT_TRUE(reading) << "the other process's run never reached its large file";
  const std::string written = whole_file(output);
  ASSERT_NE(written.find((slow / "b.txt").string()), std::string::npos) << written;

  // The same file, as sent and spelled another way: both refused, the file as
  // the other run left it.
  for (const fs::path& again : {output, folder / "tree" / ".." / "shared.txt"}) {
    auto refused = take(take_args(folder / "tree", again, quick));
    const Answer a = wait(refused);
    EXPECT_EQ(a.kind, Answer::Kind::Failure) << a.body;
    EXPECT_EQ(a.body, "inventory: one is already writing " + again.string());
    EXPECT_EQ(whole_file(output), written) << "a refused run left the file alone";
    EXPECT_EQ(sync("inventory_progress", again).body, "null") << "a refused run is not registered";
  }

  // Its holder gone, a crash being the hardest way, the output is free.
  ASSERT_EQ(::kill(other, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the other core ended before it was killed, status " << status;
  reap.pid = 0;
  auto taken = take(take_args(folder / "tree", output, quick));
  const Answer a = wait(taken);
  EXPECT_EQ(a.kind, Answer::Kind::Json) << a.body;
  const std::string now = whole_file(output);
  EXPECT_NE(now.find((folder / "tree" / "sub" / "b.txt").string()), std::string::npos) << now;
  EXPECT_EQ(now.find("z-large"), std::string::npos) << now;
}

TEST_F(InventoryCommands, a_failed_run_is_gone_before_its_failure_is_answered) {
  const fs::path output = folder / "missing" / "out.txt";
  for (int i = 0; i < 2; ++i) {
    auto failed = take(take_args(folder / "tree", output, quick));
    const Answer a = wait(failed);
    EXPECT_EQ(a.kind, Answer::Kind::Failure);
    EXPECT_EQ(a.body, "inventory: " + output.string() + ": No such file or directory (os error 2)");
  }
  auto sandboxed = take(
      take_args(folder / "tree", folder / "s.txt",
                R"({"sha1":false,"sha256":false,"blake3":false,"indent":false,"video":[],"sandbox":true})"));
  const Answer s = wait(sandboxed);
  EXPECT_EQ(s.kind, Answer::Kind::Failure);
  EXPECT_TRUE(s.body.starts_with("inventory: the sandbox process: ")) << s.body;
}

// The window's Documents folder removed while a run writes into it: the run
// fails, naming the output, rather than answering done over a lost file.
TEST_F(InventoryCommands, a_run_whose_output_folder_is_removed_fails_and_says_the_inventory_was_not_kept) {
  fs::create_directories(folder / "Documents");
  const fs::path output = folder / "Documents" / "vamu-inventory.txt";
  auto running = take(take_args(folder / "big", output, hashing));
  until_reading(output);
  fs::remove_all(folder / "Documents");
  EXPECT_EQ(sync("inventory_stop", output).body, "null");
  const Answer a = wait(running);
  EXPECT_EQ(a.kind, Answer::Kind::Failure);
  EXPECT_EQ(a.body,
            "inventory: " + output.string() + " was removed during the run, so the inventory was not kept");
  EXPECT_EQ(sync("inventory_progress", output).body, "null");
}

TEST_F(InventoryCommands, bad_arguments_are_refused_before_anything_runs) {
  struct Case {
    std::string args;
    std::string failure;
  };
  const Case cases[] = {
      {R"({"folder":"/x","output":"/y"})", "command inventory_take: the argument options is missing"},
      {R"({"folder":"/x","output":"/y","options":{}})",
       "command inventory_take: the argument options cannot be read: missing field `sha1`"},
      {R"({"folder":"/x","output":"/y","options":[true,true,true,true,[]]})",
       "command inventory_take: the argument options cannot be read: invalid length 5, expected struct "
       "Options with 8 elements"},
      {R"({"folder":1,"output":"/y","options":{}})",
       "command inventory_take: the argument folder must be a text, not 1"},
  };
  for (const auto& c : cases) {
    auto answer = take(c.args);
    const Answer a = wait(answer);
    EXPECT_EQ(a.kind, Answer::Kind::Failure);
    EXPECT_EQ(a.body, c.failure);
  }
  EXPECT_FALSE(fs::exists("/y"));
}

}  // namespace
}  // namespace desktop
