// Entering the sandbox, in forked children (it cannot be undone): each step's
// failure text, provoked through a system-call filter that the child loads
// first, and what holds once the sandbox is up.
#include "brisol/sandbox/sandbox_enter.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "brisol/sandbox/testing/worker_process.h"
#include "plim/os_error.h"

namespace brisol {
namespace {

using testing::Injected;
using testing::load_injection;

// Runs `body` in a forked child and answers what it wrote to the pipe it is
// given; an exit code other than 0 shows as a line of its own.
std::string in_child(const std::function<std::string()>& body) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "no pipe";
  // Output still buffered here would be copied into the child, which could then print it a second
  // time.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_ends[0]);
    // The body's findings travel back as text, because an expectation that failed in the child
    // would not be counted by the test program in the parent.
    const std::string said = body();
    const bool written = ::write(pipe_ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  // Reads until the pipe ends, which needs the parent's own writing end closed first. Draining
  // before waitpid also keeps a child with a long answer from blocking on a full pipe while the
  // parent waits for it.
  std::string said;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0) said.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The number is the raw wait status, not the exit code: an exit with 1 shows as 256, a kill by
  // signal 9 as 9.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) said += "\nthe child ended with status " + std::to_string(status);
  return said;
}

std::string entered_text(const std::string& folder) {
  const auto entered = sandbox_enter(folder);
  return entered ? "entered" : entered.error();
}

// `injected` lists the system calls to fail: name, error, then optionally an argument's index and
// the value it must have. `step` merely labels a failed expectation.
struct StepCase {
  const char* step;
  std::vector<Injected> injected;
  std::string expected;
};

TEST(SandboxEnter, each_step_fails_with_its_own_name_and_the_system_error) {
  // Matching on an argument lets earlier steps pass. The limits case names RLIMIT_DATA because
  // RLIMIT_CORE is set before it, and a failure there would read "error mode". It lists three
  // calls, and the seccomp case two, since the same work can reach the kernel by different calls.
  const std::vector<StepCase> cases = {
      {"error mode", {{"prctl", EPERM, 0, PR_SET_DUMPABLE}}, "sandbox: error mode: Operation not permitted (os error 1)"},
      {"limits",
       {{"prlimit64", EPERM, 1, RLIMIT_DATA}, {"setrlimit", EPERM, 0, RLIMIT_DATA}, {"getrlimit", EPERM, 0, RLIMIT_DATA}},
       "sandbox: limits: Operation not permitted (os error 1)"},
      {"limits", {{"prctl", EINVAL, 0, PR_SET_PDEATHSIG}}, "sandbox: limits: Invalid argument (os error 22)"},
      {"no_new_privs", {{"prctl", EPERM, 0, PR_SET_NO_NEW_PRIVS}},
       "sandbox: no_new_privs: Operation not permitted (os error 1)"},
      // A kernel without Landlock, and one that has it turned off at boot.
      {"landlock", {{"landlock_create_ruleset", ENOSYS}}, "sandbox: landlock: Function not implemented (os error 38)"},
      {"landlock", {{"landlock_create_ruleset", EOPNOTSUPP}}, "sandbox: landlock: Operation not supported (os error 95)"},
      {"landlock", {{"landlock_restrict_self", EPERM}}, "sandbox: landlock: Operation not permitted (os error 1)"},
      {"seccomp", {{"seccomp", EINVAL}, {"prctl", EINVAL, 0, PR_SET_SECCOMP}},
       "sandbox: seccomp: Invalid argument (os error 22)"},
      {"capabilities", {{"capset", EPERM}}, "sandbox: capabilities: Operation not permitted (os error 1)"},
  };
  const std::string folder = std::filesystem::temp_directory_path().string();
  for (const StepCase& c : cases) {
    // A loaded filter cannot be taken off again, so a fresh child for each case keeps one
    // injection from leaking into the next.
    const std::string said = in_child([&] {
      if (!load_injection(c.injected)) return std::string("the test's filter did not load");
      return entered_text(folder);
    });
    EXPECT_EQ(said, c.expected) << c.step;
  }
}

TEST(SandboxEnter, a_second_thread_stops_it_before_anything_changes) {
  const std::string said = in_child([] {
    // The second thread blocks reading this pipe, which keeps it alive while sandbox_enter counts
    // threads.
    int gate[2];
    if (::pipe(gate) != 0) return std::string("no pipe");
    std::thread waiting([&] {
      char byte = 0;
      if (::read(gate[0], &byte, 1) != 1) return;
    });
    std::string text = entered_text("/");
    // Clearing the dumpable flag is the first change sandbox_enter makes, so a value of 1 here
    // shows that it stopped before that.
    text += ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 1 ? "; still dumpable" : "; no longer dumpable";
    if (::write(gate[1], "x", 1) != 1) ::close(gate[1]);  // the reader wakes at the end of the pipe
    waiting.join();
    return text;
  });
  EXPECT_EQ(said, "sandbox: threads: this process runs 2 threads, and the fence would hold only one of them; "
                  "still dumpable");
}

TEST(SandboxEnter, threads_started_inside_are_fenced_too_and_no_process_can_start) {
  // Built before the fork, so parent and child agree on the name; the process id keeps test
  // programs running at the same time apart.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("vamu-enter-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string inside = (folder / "inside.txt").string();
  { std::FILE* f = std::fopen(inside.c_str(), "w"); std::fputs("inside", f); std::fclose(f); }
  const std::string said = in_child([&] {
    const std::string entered = entered_text(folder.string());
    // Going on after a failed entry would run the probes below without the full sandbox and blur
    // the cause.
    if (entered != "entered") return entered;
    std::string seen;
    auto open_text = [](const char* path) {
      const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
      if (fd < 0) return plim::last_os_error_text();
      ::close(fd);
      return std::string("opened");
    };
    // The thread starts after the fence is up and must inherit it. `seen` needs no lock, because
    // it is read again only after the join.
    std::thread later([&] { seen = "thread: inside " + open_text(inside.c_str()) + ", outside " + open_text("/etc/passwd"); });
    later.join();
    // The raw call reaches the kernel as fork itself, where the C library's fork may use clone
    // instead. The thread above shows that threads can still be started.
    const pid_t forked = static_cast<pid_t>(::syscall(SYS_fork));
    // Should the fork succeed, the new process leaves at once instead of writing a second answer
    // into the pipe.
    if (forked == 0) ::_exit(0);
    seen += "; fork: " + (forked < 0 ? plim::last_os_error_text() : std::string("started"));
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2] = {};
    ::syscall(SYS_capget, &header, caps);
    seen += caps[0].effective == 0 && caps[0].permitted == 0 && caps[1].effective == 0 ? "; no capabilities"
                                                                                        : "; capabilities left";
    return seen;
  });
  // Left to the parent, since the fenced child may read the folder but not change it.
  std::filesystem::remove_all(folder);
  // The two errors come from different fences: Landlock refuses a path with EACCES (13), while the
  // system-call filter answers fork with EPERM (1). /etc/passwd is normally readable by all users,
  // so file permissions would not explain the refusal.
  EXPECT_EQ(said, "thread: inside opened, outside Permission denied (os error 13); "
                  "fork: Operation not permitted (os error 1); no capabilities");
}

}  // namespace
}  // namespace brisol
