#include "desktop/core/workers/worker_input.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "plim/os_error.h"

namespace desktop {

plim::Result<std::string> WorkerInput::line() {
  for (;;) {
    if (const std::size_t feed = held_.find('\n'); feed != std::string::npos) {
      std::string text = held_.substr(0, feed + 1);
      held_.erase(0, feed + 1);
      return text;
    }
    auto more = fill();
    if (!more) return plim::failure(std::move(more.error()));
    if (!*more) return std::exchange(held_, {});
  }
}

void WorkerInput::drain() {
  held_.clear();
  for (;;) {
    auto more = fill();
    if (!more || !*more) return;
    held_.clear();
  }
}

plim::Result<bool> WorkerInput::fill() {
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return plim::failure(plim::last_os_error_text());
    held_.append(buffer, static_cast<std::size_t>(n));
    return n > 0;
  }
}

}  // namespace desktop
