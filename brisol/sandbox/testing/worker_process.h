#pragma once
// For the tests of the worker roles: runs a program as a real process, with
// a chosen environment, standard input, user and system calls made to fail,
// and answers its exit and both its output streams.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace brisol::testing {

// A system call the process's filter makes fail, when its first or second
// argument has the given value (or always). The filter is loaded before the
// program starts and holds for it.
struct Injected {
  const char* call;
  int error;
  int argument = -1;  // 0 or 1, or -1 for any call
  std::uint64_t value = 0;
};

inline bool load_injection(const std::vector<Injected>& injected) {
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  if (filter == nullptr) return false;
  bool ok = true;
  for (const Injected& rule : injected) {
    const int number = seccomp_syscall_resolve_name(rule.call);
    const scmp_arg_cmp condition =
        rule.argument == 0 ? SCMP_A0(SCMP_CMP_EQ, rule.value) : SCMP_A1(SCMP_CMP_EQ, rule.value);
    ok = ok && number != __NR_SCMP_ERROR &&
         seccomp_rule_add_array(filter, SCMP_ACT_ERRNO(static_cast<std::uint32_t>(rule.error)), number,
                                rule.argument < 0 ? 0u : 1u, &condition) == 0;
  }
  ok = ok && seccomp_load(filter) == 0;
  seccomp_release(filter);
  return ok;
}

struct WorkerStart {
  std::vector<std::string> arguments;    // after the program
  std::vector<std::string> environment;  // "NAME=value", the whole environment
  std::string input;                     // written to standard input, which then closes
  bool keep_input_open = false;          // ... only once the program has closed its outputs
  bool unprivileged = false;             // as `user` when run by root
  uid_t user = 65534;                    // nobody, or a user of the test's own (its group the same number)
  std::vector<Injected> injected;
};

struct WorkerEnd {
  int code = -1;    // the exit code, or -1 when a signal ended it
  int signal = 0;
  std::string out;
  std::string err;
  std::string trouble;  // when the test's own setup failed
};

inline WorkerEnd run_worker(const std::string& program, const WorkerStart& start) {
  ::signal(SIGPIPE, SIG_IGN);  // a program that leaves early must not end the test
  WorkerEnd end;
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    end.trouble = "no pipes";
    return end;
  }
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), start.arguments.begin(), start.arguments.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = start.environment;
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (start.unprivileged && ::geteuid() == 0) {
      const uid_t user = start.user;
      if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
          ::setresuid(user, user, user) != 0) {
        ::_exit(120);
      }
    }
    if (!start.injected.empty() && !load_injection(start.injected)) ::_exit(121);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(122);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Write the input while reading both outputs, so that no pipe fills up.
  std::string_view input = start.input;
  int held_input = -1;
  if (input.empty()) {
    if (start.keep_input_open) {
      held_input = in[1];
    } else {
      ::close(in[1]);
    }
  }
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {input.empty() ? -1 : in[1], POLLOUT, 0}};
  int open_outputs = 2;
  while (open_outputs > 0) {
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_outputs;
      } else {
        (i == 0 ? end.out : end.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      const ssize_t n = ::write(fds[2].fd, input.data(), input.size());
      if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
      if (n <= 0 || input.empty()) {
        if (n > 0 && start.keep_input_open) {
          held_input = fds[2].fd;
        } else {
          ::close(fds[2].fd);
        }
        fds[2].fd = -1;
      }
    }
  }
  if (fds[2].fd >= 0) ::close(fds[2].fd);
  if (held_input >= 0) ::close(held_input);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    end.code = WEXITSTATUS(status);
    if (end.code >= 120 && end.code <= 122) end.trouble = "the test could not start the program as asked";
  } else if (WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
  }
  return end;
}

}  // namespace brisol::testing
