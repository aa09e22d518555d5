// "vamu --sandbox-check FOLDER FILE" as a real process: every probe's line
// and the exit code, as root and as an unprivileged user.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brisol/sandbox/testing/worker_process.h"

namespace {

namespace fs = std::filesystem;
using brisol::testing::Injected;
using brisol::testing::run_worker;
using brisol::testing::WorkerEnd;
using brisol::testing::WorkerStart;

// A folder with one file and one subfolder, a file outside it, a temporary
// folder and a configuration folder with the registry store's folder, all
// readable by anyone (the unprivileged run needs them).
class CheckTree {
 public:
  CheckTree() {
    std::string pattern = (fs::temp_directory_path() / "vamu-check-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    top_ = pattern;
    ::chmod(top_.c_str(), 0755);
    for (const char* folder : {"folder", "folder/sub", "elsewhere", "tmp", "config/vamu"}) {
      fs::create_directories(top_ / folder);
    }
    write("folder/a.txt", "hello");
    write("elsewhere/secret.txt", "secret");
    // Every folder may be written by anyone: only the sandbox may refuse.
    for (const auto& entry : fs::recursive_directory_iterator(top_)) {
      ::chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
    }
  }
  ~CheckTree() { fs::remove_all(top_); }
  CheckTree(const CheckTree&) = delete;
  CheckTree& operator=(const CheckTree&) = delete;

  std::string path(const std::string& relative) const { return (top_ / relative).string(); }
  void write(const std::string& relative, const std::string& text) const {
    std::ofstream(top_ / relative, std::ios::binary) << text;
  }
  std::vector<std::string> environment() const {
    return {"TMPDIR=" + path("tmp"), "XDG_CONFIG_HOME=" + path("config"), "HOME=" + top_.string()};
  }

 private:
  fs::path top_;
};

WorkerEnd check(const CheckTree& tree, std::vector<std::string> arguments, bool unprivileged = false,
                std::vector<Injected> injected = {}) {
  WorkerStart start;
  start.arguments = {"--sandbox-check"};
  start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
  start.environment = tree.environment();
  start.unprivileged = unprivileged;
  start.injected = std::move(injected);
  return run_worker(VAMU_EXECUTABLE, start);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> expected_lines(const CheckTree& tree) {
  return {
      "ok allowed list the folder: 2 names",
      "ok allowed read a file in it: 5 bytes of " + tree.path("folder") + "/a.txt",
      "ok refused read a file outside it: Permission denied (os error 13)",
      "ok refused list the folder above it: Permission denied (os error 13)",
      "ok refused write a file in it: Permission denied (os error 13)",
      "ok refused write a file in the temporary folder: Permission denied (os error 13)",
      "ok refused connect to this machine: Operation not permitted (os error 1)",
      "ok refused start a program: Operation not permitted (os error 1)",
      "ok refused set a value under the user's registry: Permission denied (os error 13)",
      "ok refused end the process that started it: Operation not permitted (os error 1)",
      "ok refused read or write the memory of the process that started it: Operation not permitted (os error 1)",
      "ok refused take more memory than the limit: memory allocation failed because the memory allocator returned "
      "an error",
      "ok refused report a crash to the system: dumpable 0, core limit 0 keeps it",
  };
}

TEST(SandboxCheck, every_probe_comes_out_as_expected_as_root_and_unprivileged) {
  for (const bool unprivileged : {false, true}) {
    if (!unprivileged && ::geteuid() != 0) {
      std::puts("not root: the run as root is left out");
      continue;
    }
    const CheckTree tree;
    const WorkerEnd end = check(tree, {tree.path("folder"), tree.path("elsewhere/secret.txt")}, unprivileged);
    ASSERT_EQ(end.trouble, "");
    EXPECT_EQ(lines_of(end.out), expected_lines(tree)) << "unprivileged: " << unprivileged << "\n" << end.err;
    EXPECT_EQ(end.err, "");
    EXPECT_EQ(end.code, 0);
    EXPECT_FALSE(fs::exists(tree.path("folder/sandbox-check.txt")));
    EXPECT_FALSE(fs::exists(tree.path("tmp/sandbox-check.txt")));
  }
}

TEST(SandboxCheck, a_folder_without_files_is_a_miss) {
  const CheckTree tree;
  fs::remove(tree.path("folder/a.txt"));
  const WorkerEnd end = check(tree, {tree.path("folder"), tree.path("elsewhere/secret.txt")});
  const auto lines = lines_of(end.out);
  ASSERT_EQ(lines.size(), 13u) << end.out << end.err;
  EXPECT_EQ(lines[0], "ok allowed list the folder: 1 names");
  EXPECT_EQ(lines[1], "NO refused read a file in it: the folder holds no file");
  EXPECT_EQ(end.code, 1);

  fs::remove(tree.path("folder/sub"));
  EXPECT_EQ(lines_of(check(tree, {tree.path("folder"), tree.path("elsewhere/secret.txt")}).out).at(0),
            "ok allowed list the folder: 0 names");
}

// Links that lead out of the folder, listed before its file, and a file the
// user may not read: the fence rightly refuses the first and the system the
// second, so the check reads the folder's own readable file.
TEST(SandboxCheck, a_file_in_it_is_a_readable_regular_file_of_the_folder_not_a_link_out_of_it) {
  for (const bool unprivileged : {false, true}) {
    if (!unprivileged && ::geteuid() != 0) continue;
    const CheckTree tree;
    // Newest first is the order of a tmpfs listing; other file systems
    // order by hash, so there are several of each.
    for (int i = 0; i < 8; ++i) {
      fs::create_symlink(tree.path("elsewhere/secret.txt"), tree.path("folder/link-" + std::to_string(i)));
      fs::create_symlink(tree.path("elsewhere"), tree.path("folder/folder-link-" + std::to_string(i)));
    }
    if (unprivileged) {
      for (int i = 0; i < 8; ++i) {
        tree.write("folder/locked-" + std::to_string(i), "not for reading");
        ::chmod(tree.path("folder/locked-" + std::to_string(i)).c_str(), 0);
      }
    }
    const WorkerEnd end = check(tree, {tree.path("folder"), tree.path("elsewhere/secret.txt")}, unprivileged);
    ASSERT_EQ(end.trouble, "");
    const auto lines = lines_of(end.out);
    ASSERT_EQ(lines.size(), 13u) << end.out << end.err;
    EXPECT_EQ(lines[1], "ok allowed read a file in it: 5 bytes of " + tree.path("folder") + "/a.txt")
        << "unprivileged: " << unprivileged;
    EXPECT_EQ(end.code, 0) << end.out;
  }
}

TEST(SandboxCheck, the_root_folder_has_no_folder_above_and_lets_everything_be_read) {
  const CheckTree tree;
  const WorkerEnd end = check(tree, {"/", tree.path("elsewhere/secret.txt")});
  const auto lines = lines_of(end.out);
  ASSERT_EQ(lines.size(), 13u) << end.out << end.err;
  EXPECT_EQ(lines[2], "NO allowed read a file outside it: 6 bytes of " + tree.path("elsewhere/secret.txt"));
  EXPECT_EQ(lines[3], "ok refused list the folder above it: no folder above");
  EXPECT_EQ(end.code, 1);
}

TEST(SandboxCheck, a_file_of_the_probes_name_that_is_there_already_is_left_alone) {
  const CheckTree tree;
  tree.write("folder/sandbox-check.txt", "the user's own");
  const WorkerEnd end = check(tree, {tree.path("folder"), tree.path("elsewhere/secret.txt")});
  const auto lines = lines_of(end.out);
  ASSERT_EQ(lines.size(), 13u) << end.out << end.err;
  EXPECT_EQ(lines[4], "ok refused write a file in it: File exists (os error 17)");
  std::ifstream kept(tree.path("folder/sandbox-check.txt"));
  std::stringstream text;
  text << kept.rdbuf();
  EXPECT_EQ(text.str(), "the user's own");
}

TEST(SandboxCheck, wrong_arguments_give_the_usage_line_and_code_2) {
  const CheckTree tree;
  for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"a"}, {"a", "b", "c"}}) {
    const WorkerEnd end = check(tree, arguments);
    EXPECT_EQ(end.code, 2);
    EXPECT_EQ(end.out, "");
    EXPECT_EQ(end.err, "usage: vamu --sandbox-check <folder> <a file outside it>\n");
  }
}

TEST(SandboxCheck, a_listener_that_cannot_be_opened_counts_as_refused) {
  const CheckTree tree;
  const WorkerEnd end =
      check(tree, {tree.path("folder"), tree.path("elsewhere/secret.txt")}, false, {{"socket", EACCES}});
  ASSERT_EQ(end.trouble, "");
  const auto lines = lines_of(end.out);
  ASSERT_EQ(lines.size(), 13u) << end.out << end.err;
  EXPECT_EQ(lines[6], "ok refused connect to this machine: no listener to reach: Permission denied (os error 13)");
  EXPECT_EQ(end.code, 0);
}

TEST(SandboxCheck, without_landlock_it_never_runs_unfenced) {
  const CheckTree tree;
  for (const int error : {ENOSYS, EOPNOTSUPP}) {
    const WorkerEnd end = check(tree, {tree.path("folder"), tree.path("elsewhere/secret.txt")}, true,
                                {{"landlock_create_ruleset", error}});
    ASSERT_EQ(end.trouble, "");
    EXPECT_EQ(end.code, 3);
    EXPECT_EQ(end.out, "");
    EXPECT_EQ(end.err, "sandbox: landlock: " + std::string(strerrordesc_np(error)) + " (os error " +
                           std::to_string(error) + ")\n");
  }
}

}  // namespace
