#include "desktop/core/windows/page_restarts.h"

#include <algorithm>

namespace desktop {
namespace {

std::chrono::milliseconds pause_after(std::size_t close_in_a_row) {
  if (close_in_a_row == 0) return std::chrono::milliseconds{0};
  std::chrono::milliseconds pause = page_restart_pause_first;
  for (std::size_t i = 1; i < close_in_a_row && pause < page_restart_pause_most; ++i) pause *= 2;
  return std::min(pause, page_restart_pause_most);
}

}  // namespace

AfterEnding page_after_ending(PageRestarts& restarts, PagePictures& pictures,
                              std::chrono::steady_clock::time_point now) {
  AfterEnding after;
  const bool close = restarts.last.has_value() && now - *restarts.last < page_endings_close;
  restarts.last = now;
  restarts.close_in_a_row = close ? restarts.close_in_a_row + 1 : 0;
  after.pace = close ? EndingPace::Close : EndingPace::Apart;
  after.named = pictures_at_ending(pictures, after.pace);
  if (!after.named.names_new()) {
    after.give_up = page_ended(restarts.unexplained, now) == AfterPageEnding::ShowMessage;
  }
  if (!after.give_up) after.pause = pause_after(restarts.close_in_a_row);
  return after;
}

}  // namespace desktop
