#pragma once
// A window whose page's web process ended for no reason its pictures explain
// (the ending named no suspect, page_pictures.h) starts its page again; a
// second such ending soon after the last shows a plain message in the window
// instead, so that a page that cannot run does not start over and over.
// Display-free; page_restarts.h keeps one record a window.

#include <chrono>
#include <optional>

namespace desktop {

// Two endings closer than this give up on the page.
inline constexpr std::chrono::seconds page_ending_again_within{60};

enum class AfterPageEnding { StartAgain, ShowMessage };

struct PageEndings {
  std::optional<std::chrono::steady_clock::time_point> last;
};

// Notes an ending at `now` and answers what the window does.
AfterPageEnding page_ended(PageEndings& endings, std::chrono::steady_clock::time_point now);

}  // namespace desktop
