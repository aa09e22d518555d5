#include "desktop/core/windows/page_endings.h"

namespace desktop {

AfterPageEnding page_ended(PageEndings& endings, std::chrono::steady_clock::time_point now) {
  const bool soon_again = endings.last.has_value() && now - *endings.last < page_ending_again_within;
  endings.last = now;
  return soon_again ? AfterPageEnding::ShowMessage : AfterPageEnding::StartAgain;
}

}  // namespace desktop
