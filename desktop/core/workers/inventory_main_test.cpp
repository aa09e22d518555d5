// vamu --inventory as a real process: the request on standard input, the
// final Progress line on standard output, and the exit codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "brisol/sandbox/testing/worker_process.h"
#include "tarvo/inventory/records.h"

extern char** environ;

namespace desktop {
namespace {

namespace fs = std::filesystem;

struct Worker {
  int code = -1;
  std::string out;
  std::string err;
};

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// Writes `input` to the worker's standard input; closes it at once when
// `close_input`, else only once the worker has ended.
Worker run_worker(const std::string& input, bool close_input) {
  int in[2], out[2], err[2];
  EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  char* argv[] = {const_cast<char*>(VAMU_EXECUTABLE), const_cast<char*>("--inventory"), nullptr};
  pid_t pid = 0;
  EXPECT_EQ(::posix_spawn(&pid, VAMU_EXECUTABLE, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  EXPECT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  if (close_input) ::close(in[1]);
  Worker w;
  std::thread errors([&] { w.err = read_all(err[0]); });
  w.out = read_all(out[0]);
  errors.join();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (!close_input) ::close(in[1]);
  ::close(out[0]);
  ::close(err[0]);
  w.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return w;
}

struct InventoryMain : ::testing::Test {
  fs::path folder = fs::temp_directory_path() / ("vamu-inventory-main-" + std::to_string(::getpid()));
  void SetUp() override {
    fs::create_directories(folder / "tree");
    std::ofstream(folder / "tree" / "a.txt") << "alpha";
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string request(const fs::path& tree, const fs::path& output, bool sha256 = false) {
    tarvo::inventory::Request r;
    r.folder = tree.string();
    r.output = output.string();
    r.options.sha256 = sha256;
    return tarvo::inventory::request_json(r) + "\n";
  }
};

TEST_F(InventoryMain, a_request_kept_open_runs_to_the_end_and_prints_one_progress_line) {
  const Worker w = run_worker(request(folder / "tree", folder / "out.txt", true), false);
  EXPECT_EQ(w.code, 0) << w.err;
  EXPECT_EQ(w.err, "");
  EXPECT_EQ(w.out, R"({"folders":1,"files":1,"bytes":5,"size":5,"read":5,"path":)" +
                       nlohmann::json((folder / "tree" / "a.txt").string()).dump() + R"(,"stopped":false})" + "\n");
  std::ifstream in(folder / "out.txt");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\"sha256\":\"R3J7NLLILOKZ5LLQEJIY4GXXNTMBN6HI5R6M3WQ62QAY5DZCEP4A\""), std::string::npos)
      << text.str();
}

TEST_F(InventoryMain, closing_standard_input_stops_the_run) {
  const int fd = ::open((folder / "tree" / "sparse").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 64LL << 30), 0);
  ::close(fd);
  const Worker w = run_worker(request(folder / "tree", folder / "out.txt", true), true);
  EXPECT_EQ(w.code, 0) << w.err;
  const auto p = tarvo::inventory::progress_from_text(w.out);
  ASSERT_TRUE(p) << w.out;
  EXPECT_TRUE(p->stopped);
}

TEST_F(InventoryMain, exit_codes_tell_a_bad_request_from_a_failed_run) {
  struct Case {
    std::string input;
    int code;
    std::string err;
  };
  const std::string missing = (folder / "missing" / "out.txt").string();
  const Case cases[] = {
      {"", 2, "the request: EOF while parsing a value at line 1 column 0\n"},
      {"not json\n", 2, "the request: expected ident at line 1 column 1\n"},
      {request(folder / "tree", folder / "out.txt").substr(0, 20), 2,
       "the request: EOF while parsing a string at line 1 column 20\n"},
      {request(folder / "tree", missing), 1, "inventory: " + missing + ": No such file or directory (os error 2)\n"},
  };
  for (const auto& c : cases) {
    const Worker w = run_worker(c.input, true);
    EXPECT_EQ(w.code, c.code) << c.input;
    EXPECT_EQ(w.err, c.err) << c.input;
    EXPECT_EQ(w.out, "");
  }
}

// su, ssh and cron sessions name no runtime folder. The output's lock must
// then live in a folder no other user can make first: a folder made under
// the user's once-guessable name in the shared temporary folder, by another
// user, stops nothing.
TEST_F(InventoryMain, without_a_runtime_folder_another_users_folder_in_tmp_stops_no_inventory) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a folder as another user needs root";
  // A user of the test's own, so that no one else's runs share its folders.
  uid_t user = 0;
  for (uid_t candidate = 61000 + static_cast<uid_t>(::getpid() % 3000); candidate < 65000; ++candidate) {
    const std::string id = std::to_string(candidate);
    if (::getpwuid(candidate) == nullptr && !fs::exists("/tmp/vamu-" + id) &&
        !fs::exists("/run/user/" + id)) {
      user = candidate;
      break;
    }
  }
  ASSERT_NE(user, 0u) << "no free user id";
  const fs::path squatted = "/tmp/vamu-" + std::to_string(user);
  ASSERT_EQ(::mkdir(squatted.c_str(), 0755), 0) << "made by root, not by the user";
  struct Remove {
    fs::path path;
    ~Remove() { fs::remove_all(path); }
  } remove{squatted};

  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  for (const char* owned : {"home", "out"}) {
    fs::create_directories(folder / owned);
    ASSERT_EQ(::chown((folder / owned).c_str(), user, user), 0);
  }
  ::chmod((folder / "home").c_str(), 0700);
  brisol::testing::WorkerStart start;
  start.arguments = {"--inventory"};
  start.environment = {"HOME=" + (folder / "home").string()};
  start.input = request(folder / "tree", folder / "out" / "out.txt");
  start.keep_input_open = true;
  start.unprivileged = true;
  start.user = user;
  const brisol::testing::WorkerEnd end = brisol::testing::run_worker(VAMU_EXECUTABLE, start);
  ASSERT_EQ(end.trouble, "");
  EXPECT_EQ(end.code, 0) << end.err;
  EXPECT_EQ(end.err, "");
  const auto p = tarvo::inventory::progress_from_text(end.out);
  ASSERT_TRUE(p) << end.out;
  EXPECT_EQ(p->files, 1u);
  std::ifstream in(folder / "out" / "out.txt");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(nlohmann::json((folder / "tree" / "a.txt").string()).dump()), std::string::npos)
      << text.str();

  EXPECT_TRUE(fs::is_empty(squatted)) << "the other user's folder is not used";
  struct stat st {};
  ASSERT_EQ(::lstat((folder / "home" / ".cache" / "vamu").c_str(), &st), 0)
      << "the locks live in the user's cache";
  EXPECT_EQ(st.st_uid, user);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_TRUE(fs::is_empty(folder / "home" / ".cache" / "vamu")) << "the run took its lock file away";
}

}  // namespace
}  // namespace desktop
