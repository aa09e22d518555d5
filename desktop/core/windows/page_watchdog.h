#pragma once
// A page whose web process stops answering (a drawing the engine lays out
// for minutes, a script that never yields) holds its window: no key, no
// paint, only the frame's close button. So the core looks at each window's
// page every page_look_every and pings it over the bridge, and a page that
// leaves a ping unanswered for page_answer_bound has its web process ended;
// that ending is then the watchdog's own, and the window's rule for endings
// (page_restarts.h) starts its page again without the pictures it was
// drawing. The bound is far above what a busy machine makes the page wait:
// the slowest key measured at five times the cores' load took 1.5 s.
//
// A page that answers nothing while its web process takes memory by the
// gigabyte (a drawing that multiplies its own work) would take the machine's
// memory in those seconds, and the engine's own memory limit (page_memory.h)
// cannot act while the page holds it: once the web process has taken
// page_runaway_growth more than it held at the first look that found the
// ping waiting, it is ended at once. A page that is only busy (a large
// picture, a slow machine) takes no such amount while it is held.
//
// The core itself can be held (a busy machine, a stopped process): a look
// that comes page_look_held_over later than asked for says so, and the
// waiting ping's wait starts afresh rather than end a page that may have
// answered meanwhile.
//
// Display-free; the window module keeps one a window, on the main thread,
// feeds it the looks, the answers and the endings, and carries out what it
// answers.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace desktop {

inline constexpr std::chrono::seconds page_answer_bound{12};
inline constexpr std::chrono::milliseconds page_look_every{1000};
inline constexpr std::chrono::milliseconds page_look_held_over{3000};
inline constexpr std::uint64_t page_runaway_growth = 512ull * 1024 * 1024;

// Where the window stands when the watchdog looks: a window given up (a
// message in place of its page) or closing (waiting for its page's last
// lines) is not watched.
enum class WatchedWindow { Running, GivenUp, Closing };

// Why the watchdog ended a web process.
enum class PageUnanswered { No, ForTheBound, TakingMemory };

struct PageWatchdog {
  std::optional<std::chrono::steady_clock::time_point> last_look;
  std::optional<std::chrono::steady_clock::time_point> ping_sent;  // while one waits for its answer
  // The web process's memory at the first look that found the ping waiting.
  std::optional<std::uint64_t> memory_held;
  std::uint64_t pings = 0;                           // sent so far; the last one's number
  PageUnanswered ending_asked = PageUnanswered::No;  // the ending asked for, yet to come
  bool page_down = false;  // the web process ended and no page has started again yet
};

enum class PageLookAction { Wait, Ping, EndWebProcess };

struct PageLook {
  PageLookAction action = PageLookAction::Wait;
  std::uint64_t ping = 0;                   // for Ping: its number, which its answer brings back
  PageUnanswered why = PageUnanswered::No;  // for EndWebProcess
};

// The web process's memory in bytes, or none when it cannot be told; asked
// only while a ping waits.
using WebProcessMemoryReader = std::function<std::optional<std::uint64_t>()>;

// A look at `now`: ping the page, wait for the ping's answer, or end the web
// process of a page that left it unanswered for the bound or took
// page_runaway_growth meanwhile.
PageLook page_look(PageWatchdog& watchdog, std::chrono::steady_clock::time_point now, WatchedWindow window,
                   const WebProcessMemoryReader& memory);

// The page answered ping number `ping` (or handed it back unread, which also
// says its process runs). An answer to an older ping changes nothing.
void page_answered(PageWatchdog& watchdog, std::uint64_t ping);

// The web process ended: answers why the watchdog asked for it, or No. No
// ping waits any longer, and none is sent until the page starts again.
PageUnanswered page_watch_ended(PageWatchdog& watchdog);

// The window's page starts again.
void page_watch_started(PageWatchdog& watchdog);

}  // namespace desktop
