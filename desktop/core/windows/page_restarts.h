#pragma once
// What a window does once its page's web process has ended (crashed, killed,
// over its memory limit, or ended by the watchdog, page_watchdog.h):
// - an ending that names new suspects among the pictures the page had handed
//   to its engine (page_pictures.h) never gives the window up: the page
//   starts again without them. The ending's pace bounds what a folder of
//   many crashers costs: one that follows closely on the ending before
//   (within page_endings_close) refuses at once the suspects the engine
//   never drew in this window, and the page starts again after a pause
//   that grows with each such ending in a row: none after an ending that
//   follows none closely, then 0.5 s, 1 s and 2 s, and 2 s from then on, so
//   that the engine's endings do not take the machine over;
// - an ending that names nobody is one the pictures cannot explain: the
//   first starts the page again, and a second within a minute of the last
//   such ending gives the page up (page_endings.h), since a page that cannot
//   run would start over and over.
//
// Display-free; the window module keeps one record a window, on the main
// thread, and carries out what it answers: the log lines, the pause (a
// timeout before it loads the page again) or the message in place of the
// page.

#include <chrono>
#include <cstddef>
#include <optional>

#include "desktop/core/windows/page_endings.h"
#include "desktop/core/windows/page_pictures.h"

namespace desktop {

// An ending this soon after the one before follows closely on it.
inline constexpr std::chrono::seconds page_endings_close{30};
// The pause after the first ending that follows closely on another; each
// one more in a row doubles it, up to page_restart_pause_most.
inline constexpr std::chrono::milliseconds page_restart_pause_first{500};
inline constexpr std::chrono::milliseconds page_restart_pause_most{2000};

struct PageRestarts {
  PageEndings unexplained;                                    // the endings that named nobody
  std::optional<std::chrono::steady_clock::time_point> last;  // the last ending of any kind
  std::size_t close_in_a_row = 0;  // endings, each close on the one before, up to the last
};

struct AfterEnding {
  PictureEnding named;  // what the ending named, each a picture
  EndingPace pace = EndingPace::Apart;
  bool give_up = false;
  std::chrono::milliseconds pause{0};  // before the page starts again
};

// The web process ended at `now`: what it named, and what the window does.
AfterEnding page_after_ending(PageRestarts& restarts, PagePictures& pictures,
                              std::chrono::steady_clock::time_point now);

}  // namespace desktop
