// The executable as a whole: roles chosen at start-up and how a start that
// cannot build its shell ends.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Outcome {
  int code = -1;
  std::string output;  // standard error and standard output together
};

Outcome run_vamu(const std::string& arguments, const std::string& environment = "") {
  const std::string command =
      environment + " " + VAMU_EXECUTABLE + " " + arguments + " </dev/null 2>&1";
  Outcome out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  out.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(Run, the_sandboxed_worker_without_a_request_says_so_in_one_line_and_exits_2) {
  const Outcome o = run_vamu("--inventory-sandbox");
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(o.output.rfind("the request: ", 0), 0u) << o.output;
  EXPECT_EQ(o.output.find('\n'), o.output.size() - 1) << "one line: " << o.output;
}

}  // namespace

namespace {

TEST(Run, a_window_start_that_cannot_build_its_shell_ends_with_101) {
  // The test build puts no window module beside a copy of the executable.
  char folder_pattern[] = "/tmp/vamu-run-XXXXXX";
  const std::string folder = ::mkdtemp(folder_pattern);
  const std::string copy = folder + "/vamu";
  ASSERT_EQ(std::system(("cp " + std::string(VAMU_EXECUTABLE) + " " + copy).c_str()), 0);
  const std::string command = copy + " picture.jpg </dev/null 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  EXPECT_EQ(std::system(("rm -rf " + folder).c_str()), 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101) << output;
  EXPECT_NE(output.find("building the application failed: the window module"), std::string::npos) << output;
}

}  // namespace
