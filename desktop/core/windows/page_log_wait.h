#pragma once
// A close from outside the page (the frame's close button, the window
// manager, a signal) comes without warning, while the page still holds the
// log lines of its last second (it hands them down in batches) and perhaps an
// entry typed into a settings field. Before such a close the core asks each
// page for them and waits a short, fixed time for the answers: a page that
// is busy, or gone, holds up no close for longer. Each page takes the entry
// and hands its settings down, then answers with one log append, empty when
// it has nothing pending (kept or dropped, with or without a log).
//
// Display-free; the window module keeps at most one wait, on the main thread.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace desktop {

// The event that asks a page for its pending log lines.
inline constexpr const char* page_log_event = "log:hand-down";

// The longest a close waits for the pages' answers.
inline constexpr std::chrono::milliseconds page_log_wait_bound{1000};

struct PageLogWait {
  std::uint64_t answered_at = 0;  // the count of appends once every page asked has answered
  std::chrono::steady_clock::time_point until;
};

// A wait for `pages` answers, begun at `now` with `appends` made so far.
PageLogWait page_log_wait(std::uint64_t appends, std::size_t pages,
                          std::chrono::steady_clock::time_point now);

// Whether the close may go on: every page has answered, or the time is up.
bool page_log_wait_over(const PageLogWait& wait, std::uint64_t appends,
                        std::chrono::steady_clock::time_point now);

}  // namespace desktop
