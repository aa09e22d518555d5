#include "desktop/core/windows/page_log_wait.h"

namespace desktop {

PageLogWait page_log_wait(std::uint64_t appends, std::size_t pages,
                          std::chrono::steady_clock::time_point now) {
  return {appends + pages, now + page_log_wait_bound};
}

bool page_log_wait_over(const PageLogWait& wait, std::uint64_t appends,
                        std::chrono::steady_clock::time_point now) {
  return appends >= wait.answered_at || now >= wait.until;
}

}  // namespace desktop
