#include "desktop/core/windows/page_watchdog.h"

namespace desktop {
namespace {

PageLook end_web_process(PageWatchdog& watchdog, PageUnanswered why) {
  watchdog.ping_sent.reset();
  watchdog.memory_held.reset();
  watchdog.ending_asked = why;
  return {PageLookAction::EndWebProcess, 0, why};
}

}  // namespace

PageLook page_look(PageWatchdog& watchdog, std::chrono::steady_clock::time_point now, WatchedWindow window,
                   const WebProcessMemoryReader& memory) {
  const bool held = watchdog.last_look.has_value() && now - *watchdog.last_look > page_look_held_over;
  watchdog.last_look = now;
  if (window != WatchedWindow::Running || watchdog.ending_asked != PageUnanswered::No || watchdog.page_down) {
    watchdog.ping_sent.reset();
    watchdog.memory_held.reset();
    return {};
  }
  if (!watchdog.ping_sent.has_value()) {
    watchdog.ping_sent = now;
    watchdog.pings += 1;
    return {PageLookAction::Ping, watchdog.pings};
  }
  if (held) {
    watchdog.ping_sent = now;
    watchdog.memory_held.reset();
  }
  if (now - *watchdog.ping_sent >= page_answer_bound)
    return end_web_process(watchdog, PageUnanswered::ForTheBound);
  const std::optional<std::uint64_t> taken = memory();
  if (!taken.has_value()) return {};
  if (!watchdog.memory_held.has_value()) {
    watchdog.memory_held = taken;
  } else if (*taken > *watchdog.memory_held && *taken - *watchdog.memory_held >= page_runaway_growth) {
    return end_web_process(watchdog, PageUnanswered::TakingMemory);
  }
  return {};
}

void page_answered(PageWatchdog& watchdog, std::uint64_t ping) {
  if (ping != watchdog.pings) return;
  watchdog.ping_sent.reset();
  watchdog.memory_held.reset();
}

PageUnanswered page_watch_ended(PageWatchdog& watchdog) {
  const PageUnanswered asked = watchdog.ending_asked;
  watchdog.ending_asked = PageUnanswered::No;
  watchdog.ping_sent.reset();
  watchdog.memory_held.reset();
  watchdog.page_down = true;
  return asked;
}

void page_watch_started(PageWatchdog& watchdog) { watchdog.page_down = false; }

}  // namespace desktop
