#pragma once
// Starting the sandboxed child and ending it.
//
// `sandbox_start` starts a program with exactly three open descriptors: a
// pipe as its standard input, the already opened output file as its
// standard output and a pipe as its standard error; nothing else the parent
// holds reaches it, whatever its close-on-exec flag. Its environment is
// TMPDIR alone (when the parent has it), its signal mask is empty and every
// signal has its default action; it starts in the parent's current folder.
//
// The child's process is held by a pidfd, so that nothing can confuse it
// with a later process of the same number. Nothing else in this process may
// reap it (SIGCHLD ignored, or a wait for any child, would take its status).
//
// Threads: a ChildProcess may be killed from one thread while another waits
// for it. Errors are the system's error texts.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "plim/result.h"
#include "plim/unique_fd.h"

namespace brisol {

class ChildProcess {
 public:
  ChildProcess(pid_t pid, plim::UniqueFd pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}
  ChildProcess(ChildProcess&& other) noexcept
      : pid_(other.pid_), pidfd_(std::move(other.pidfd_)), killed_(other.killed_.load()) {}
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ChildProcess& operator=(ChildProcess&&) = delete;

  pid_t pid() const { return pid_; }
  int pidfd() const { return pidfd_.get(); }

 private:
  friend plim::Result<void> child_kill(ChildProcess& child);
  friend plim::Result<std::uint32_t> child_wait(ChildProcess& child);
  pid_t pid_;
  plim::UniqueFd pidfd_;
  std::atomic<bool> killed_{false};
};

struct SandboxChild {
  plim::UniqueFd input;   // the child's standard input; closing it is its end of file
  ChildProcess process;
  plim::UniqueFd errors;  // the child's standard error
};

// Starts `program` with the arguments {name, argument}, the name being
// `program` unless given. Takes `output` and closes the parent's descriptor
// on every path: after a start the child holds its own copy as its standard
// output.
plim::Result<SandboxChild> sandbox_start(const std::string& program, const std::string& argument,
                                         plim::UniqueFd output, const std::string& name = {});

// A start with arguments and an environment of the caller's choosing.
struct ChildStart {
  std::string program;
  std::vector<std::string> arguments;    // after the name
  std::string name;                      // `program` when empty
  std::vector<std::string> environment;  // "NAME=value" texts, the whole environment
};
plim::Result<SandboxChild> sandbox_start(const ChildStart& start, plim::UniqueFd output);

// Ends the child with SIGKILL; its wait then answers 1. Fails when the child
// has already been reaped (callers ignore that).
plim::Result<void> child_kill(ChildProcess& child);

// Waits for the child to end and reaps it: its exit code; 1 after our kill;
// 0x80000000 with the signal's number for any other signal that ended it.
plim::Result<std::uint32_t> child_wait(ChildProcess& child);

// Whether the child has ended (not yet reaped), waiting at most
// `milliseconds` for it.
bool child_ended_within(const ChildProcess& child, int milliseconds);

// The child's environment, "NAME=value" texts, read from this process's
// environment now.
std::vector<std::string> child_environment();

}  // namespace brisol
