#include "brisol/sandbox/sandboxed_run.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <thread>

#include <fmt/format.h>

#include "brisol/sandbox/sandbox_child.h"
#include "plim/os_error.h"

namespace brisol {

namespace {

constexpr const char* side_failure = "inventory: the sandbox process: ";

std::atomic<bool> runs_the_child{false};

plim::Result<std::string> own_executable() {
  std::string path(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n < 0) return plim::failure(plim::last_os_error_text());
  path.resize(static_cast<std::size_t>(n));
  return path;
}

// Kills the child once the run is stopped; returns when it has or when the
// child has ended.
void watchdog(const std::atomic<bool>& stopped, ChildProcess& child) {
  while (!stopped.load()) {
    if (child_ended_within(child, 20)) return;
  }
  (void)child_kill(child);  // it may have ended meanwhile
}

}  // namespace

void this_program_runs_the_sandboxed_child() { runs_the_child.store(true); }

std::string exit_code_text(std::uint32_t code) {
  if ((code & 0x80000000u) != 0) return fmt::format("exit code: 0x{:x}", code);
  return fmt::format("exit code: {}", code);
}

plim::Result<void> write_all_no_sigpipe(int fd, std::string_view bytes) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  int error = 0;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (error == EPIPE && !sigismember(&before, SIGPIPE)) {
    // Take the signal this write raised, so that it does not arrive later.
    const timespec now{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (error != 0) return plim::failure(plim::os_error_text(error));
  return {};
}

plim::Result<void> run_sandboxed_child(const SandboxedRun& run, plim::UniqueFd output, const std::string& program) {
  std::string name;
  std::string executable = program;
  if (executable.empty()) {
    if (!runs_the_child.load()) return plim::failure(std::string(side_failure) + "this program has no sandboxed child");
    auto own = own_executable();
    if (!own) return plim::failure(side_failure + own.error());
    name = std::move(*own);
    // The running program itself, even if its file has been replaced since.
    executable = "/proc/self/exe";
  }
  auto started = sandbox_start(executable, sandbox_child_argument, std::move(output), name);
  if (!started) return plim::failure(side_failure + started.error());
  SandboxChild& child = *started;

  if (auto written = write_all_no_sigpipe(child.input.get(), run.request_line + "\n"); !written) {
    (void)child_kill(child.process);
    (void)child_wait(child.process);
    return plim::failure(side_failure + written.error());
  }

  std::string child_text;
  {
    std::jthread watching([&] { watchdog(*run.stopped, child.process); });
    child_text = read_child_reports(child.errors.get(), run.take_progress);
    child.errors.reset();
  }
  // The watchdog has returned: the child has ended (or been killed).
  const auto code = child_wait(child.process);
  // Only now does the child's standard input reach its end.
  child.input.reset();
  if (!code) return plim::failure(side_failure + code.error());

  if (*code != 0 && !run.stopped->load()) {
    std::string text = "inventory: the sandbox process ended without finishing";
    const std::string path = run.reading_path ? run.reading_path() : std::string();
    if (!path.empty()) text += ", reading " + path;
    text += ", " + exit_code_text(*code) + child_text;
    return plim::failure(std::move(text));
  }
  return {};
}

}  // namespace brisol
