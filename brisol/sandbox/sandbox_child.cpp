#include "brisol/sandbox/sandbox_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "plim/os_error.h"

namespace brisol {

namespace {

constexpr std::uint32_t signal_status = 0x80000000u;

// A descriptor at 3 or above, so that moving the three onto 0, 1 and 2 in
// the child never overwrites one that is still to be moved.
plim::Result<plim::UniqueFd> above_standard(plim::UniqueFd fd) {
  if (fd.get() > 2) return fd;
  plim::UniqueFd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
  if (!moved) return plim::failure(plim::last_os_error_text());
  return moved;
}

struct Pipe {
  plim::UniqueFd read;
  plim::UniqueFd write;
};

plim::Result<Pipe> make_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return plim::failure(plim::last_os_error_text());
  Pipe pipe{plim::UniqueFd(ends[0]), plim::UniqueFd(ends[1])};
  auto read = above_standard(std::move(pipe.read));
  if (!read) return plim::failure(read.error());
  auto write = above_standard(std::move(pipe.write));
  if (!write) return plim::failure(write.error());
  return Pipe{std::move(*read), std::move(*write)};
}

class SpawnActions {
 public:
  SpawnActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
  ~SpawnActions() {
    if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return ok_ ? &actions_ : nullptr; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { ok_ = ::posix_spawnattr_init(&attributes_) == 0; }
  ~SpawnAttributes() {
    if (ok_) ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return ok_ ? &attributes_ : nullptr; }

 private:
  posix_spawnattr_t attributes_{};
  bool ok_ = false;
};

}  // namespace

std::vector<std::string> child_environment() {
  std::vector<std::string> environment;
  if (const char* temporary = std::getenv("TMPDIR")) environment.push_back(std::string("TMPDIR=") + temporary);
  return environment;
}

plim::Result<SandboxChild> sandbox_start(const std::string& program, const std::string& argument,
                                         plim::UniqueFd output, const std::string& name) {
  return sandbox_start(ChildStart{program, {argument}, name, child_environment()}, std::move(output));
}

plim::Result<SandboxChild> sandbox_start(const ChildStart& start, plim::UniqueFd output) {
  auto file = above_standard(std::move(output));
  if (!file) return plim::failure(file.error());
  auto input = make_pipe();
  if (!input) return plim::failure(input.error());
  auto errors = make_pipe();
  if (!errors) return plim::failure(errors.error());

  SpawnActions actions;
  SpawnAttributes attributes;
  if (actions.get() == nullptr || attributes.get() == nullptr) return plim::failure(plim::os_error_text(ENOMEM));
  // dup2 clears close-on-exec on the copies; everything from 3 up is closed.
  for (const auto& [from, to] : std::array{std::pair{input->read.get(), 0}, std::pair{file->get(), 1},
                                           std::pair{errors->write.get(), 2}}) {
    if (const int rc = ::posix_spawn_file_actions_adddup2(actions.get(), from, to); rc != 0) {
      return plim::failure(plim::os_error_text(rc));
    }
  }
  if (const int rc = ::posix_spawn_file_actions_addclosefrom_np(actions.get(), 3); rc != 0) {
    return plim::failure(plim::os_error_text(rc));
  }
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  for (const int rc : {::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF),
                       ::posix_spawnattr_setsigmask(attributes.get(), &none),
                       ::posix_spawnattr_setsigdefault(attributes.get(), &all)}) {
    if (rc != 0) return plim::failure(plim::os_error_text(rc));
  }

  std::vector<std::string> environment = start.environment;
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments{start.name.empty() ? start.program : start.name};
  arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  if (const int rc =
          ::posix_spawn(&pid, start.program.c_str(), actions.get(), attributes.get(), argv.data(), envp.data());
      rc != 0) {
    return plim::failure(plim::os_error_text(rc));
  }
  plim::UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!pidfd) {
    // Without a pidfd the child cannot be followed safely: end it and reap it.
    const std::string error = plim::last_os_error_text();
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return plim::failure(error);
  }
  // The ends the child holds and the output file close here, with `file`,
  // `input->read` and `errors->write`.
  return SandboxChild{std::move(input->write), ChildProcess(pid, std::move(pidfd)), std::move(errors->read)};
}

plim::Result<void> child_kill(ChildProcess& child) {
  // Marked first: a wait that sees the child die of it must know it was ours.
  const bool killed_before = child.killed_.exchange(true);
  if (::syscall(SYS_pidfd_send_signal, child.pidfd_.get(), SIGKILL, nullptr, 0) != 0) {
    const std::string error = plim::last_os_error_text();
    if (!killed_before) child.killed_.store(false);
    return plim::failure(error);
  }
  return {};
}

plim::Result<std::uint32_t> child_wait(ChildProcess& child) {
  siginfo_t info{};
  while (::waitid(P_PIDFD, static_cast<id_t>(child.pidfd_.get()), &info, WEXITED) != 0) {
    if (errno != EINTR) return plim::failure(plim::last_os_error_text());
  }
  if (info.si_code == CLD_EXITED) return static_cast<std::uint32_t>(info.si_status);
  if (info.si_status == SIGKILL && child.killed_.load()) return 1u;
  return signal_status | static_cast<std::uint32_t>(info.si_status);
}

bool child_ended_within(const ChildProcess& child, int milliseconds) {
  pollfd ready{child.pidfd(), POLLIN, 0};
  return ::poll(&ready, 1, milliseconds) > 0;
}

}  // namespace brisol
