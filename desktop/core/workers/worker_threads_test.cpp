// The worker roles confine themselves, which needs a single thread: the
// executable must not bring in the web engine (it starts a thread as soon as
// it loads); only the window module, which the window role alone loads, does.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace {

std::string needed_libraries(const std::string& file) {
  std::string out;
  std::FILE* pipe = ::popen(("readelf -d " + file + " 2>&1").c_str(), "r");
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  ::pclose(pipe);
  return out;
}

TEST(WorkerThreads, the_executable_links_neither_gtk_nor_the_web_engine) {
  const std::string needed = needed_libraries(VAMU_EXECUTABLE);
  ASSERT_NE(needed.find("(NEEDED)"), std::string::npos) << needed;
  for (const char* library : {"libwebkit2gtk", "libjavascriptcoregtk", "libgtk-3", "libgdk-3"}) {
    EXPECT_EQ(needed.find(library), std::string::npos) << library;
  }
}

int threads_of(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;  // gone
}

TEST(WorkerThreads, a_worker_role_runs_with_one_thread) {
  for (const char* role : {"--inventory", "--inventory-sandbox", "--sandbox-check"}) {
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    char* argv[] = {const_cast<char*>(VAMU_EXECUTABLE), const_cast<char*>(role), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, VAMU_EXECUTABLE, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    // A worker that reads its request waits on standard input; one that has
    // nothing to do is gone, which is one thread too.
    for (int i = 0; i < 10; ++i) {
      const int threads = threads_of(pid);
      if (threads != -1) {
        EXPECT_LE(threads, 1) << role;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(input[1]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
}

}  // namespace
