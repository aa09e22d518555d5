// The executable as a whole: roles chosen at start-up and how a start that
// cannot build its shell ends.
#include <sys/wait.h>

#include <array>
#include <cstdio>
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

TEST(Run, a_worker_flag_that_is_not_built_yet_says_so_and_exits_2) {
  for (const char* flag : {"--inventory", "--inventory-sandbox", "--sandbox-check /tmp /etc/hostname"}) {
    const Outcome o = run_vamu(flag);
    EXPECT_EQ(o.code, 2) << flag;
    EXPECT_NE(o.output.find("is not built yet"), std::string::npos) << o.output;
    EXPECT_EQ(o.output.find('\n'), o.output.size() - 1) << "one line: " << o.output;
  }
}

}  // namespace
