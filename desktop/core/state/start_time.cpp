#include "desktop/core/state/start_time.h"

#include <time.h>

#include <atomic>

namespace desktop {
namespace {
std::atomic<std::int64_t> start_ns{0};
}

void record_start_time() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  start_ns.store(static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
}

std::int64_t start_time_ns() { return start_ns.load(); }

}  // namespace desktop
