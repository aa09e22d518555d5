// paths_executable: the program's own path.
#include <unistd.h>

#include <cerrno>

#include "desktop/core/commands/command_modules.h"
#include "plim/os_error.h"

namespace desktop {

plim::Result<std::string> executable_path() {
  std::string buffer(4096, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) {
      // Kept at once, since building the message could change errno.
      const int error = errno;
      return plim::failure("paths: could not find the program's own path, " + plim::os_error_text(error));
    }
    // readlink adds no terminating zero and cuts a long path without an error. A result that fills
    // the buffer may be cut, so only a shorter one counts: 4096 bytes in a 4096-byte buffer lead
    // to another try with 8192.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

Answer paths_executable(Call& c) {
  if (!c.ok()) return c.refusal();
  auto path = executable_path();
  if (!path) return answer_failure(path.error());
  return answer_json(*path);
}

}  // namespace

std::vector<CommandRow> paths_commands() {
  return {
      {"paths_executable", Runs::Sync, paths_executable},
  };
}

}  // namespace desktop
