#pragma once
// For the tests of the inventory's command-line role: "vamu --inventory" as a
// real process, its request written and its standard input held open while
// it runs (closing it is the stop). Both outputs are read as they come, so
// a run that prints much never blocks. Not copyable; ending it waits for
// the process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

extern char** environ;

namespace desktop::workers_testing {

inline std::string read_until_closed(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

class HeldInventory {
 public:
  struct End {
    int code = -1;  // the exit code, or -1 for a process ended by a signal
    std::string out;
    std::string err;
  };

  explicit HeldInventory(const std::string& request) {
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
    EXPECT_EQ(::posix_spawn(&pid_, VAMU_EXECUTABLE, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    input_ = in[1];
    out_ = out[0];
    err_ = err[0];
    EXPECT_EQ(::write(input_, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    errors_ = std::thread([this] { err_text_ = read_until_closed(err_); });
    outputs_ = std::thread([this] { out_text_ = read_until_closed(out_); });
  }
  // A run left behind (a test that failed on the way) is stopped.
  ~HeldInventory() {
    stop();
    (void)end();
  }
  HeldInventory(const HeldInventory&) = delete;
  HeldInventory& operator=(const HeldInventory&) = delete;

  // Closing standard input is the stop.
  void stop() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }

  // Waits for the process; its input stays open until it has ended unless
  // stopped before.
  End end() {
    if (pid_ <= 0) return ended_;
    if (outputs_.joinable()) outputs_.join();
    if (errors_.joinable()) errors_.join();
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
    stop();
    ::close(out_);
    ::close(err_);
    ended_ = {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out_text_, err_text_};
    return ended_;
  }

 private:
  pid_t pid_ = 0;
  int input_ = -1, out_ = -1, err_ = -1;
  std::thread errors_, outputs_;
  std::string err_text_, out_text_;
  End ended_;
};

}  // namespace desktop::workers_testing
