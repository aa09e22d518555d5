/*
 * Builds a list of file actions, starts the program with it through posix_spawn, and leaves a
 * detached thread to reap the child. The caller does not wait for the child to end, only for it to
 * be started.
 */
#include "desktop/core/windows/window_copy.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "plim/os_error.h"

extern char** environ;

namespace desktop {
namespace {

struct SpawnActions {
  posix_spawn_file_actions_t actions{};
  SpawnActions() { ::posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
};

}  // namespace

plim::Result<void> start_window_copy(const std::string& program, const std::string& note) {
  SpawnActions spawn;
  // The posix_spawn functions return their error number, so each step runs only while error is 0
  // and the first failure is the one reported.
  int error = ::posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
  if (error == 0) error = ::posix_spawn_file_actions_addopen(&spawn.actions, 1, "/dev/null", O_WRONLY, 0);
  if (error == 0) error = ::posix_spawn_file_actions_addopen(&spawn.actions, 2, "/dev/null", O_WRONLY, 0);
  // Nothing else of this process may reach the copy: not the turn's lock,
  // not the web view's channels.
  if (error == 0) error = ::posix_spawn_file_actions_addclosefrom_np(&spawn.actions, 3);
  if (error != 0) return plim::failure(plim::os_error_text(error));

  std::string argument = "--note=" + note;
  char* argv[] = {const_cast<char*>(program.c_str()), argument.data(), nullptr};
  pid_t pid = 0;
  error = ::posix_spawn(&pid, program.c_str(), &spawn.actions, nullptr, argv, environ);
  if (error != 0) return plim::failure(plim::os_error_text(error));

  // An ended child stays a zombie until it is waited for. The pid is captured by value because the
  // thread outlives this call.
  std::thread([pid] {
    int status = 0;
    // A signal can interrupt waitpid before the child ends, so EINTR waits again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace desktop
