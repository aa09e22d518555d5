#pragma once
// The pictures a window's page has handed to its web engine and not yet
// drawn, so that a picture that ends the engine does not end the window.
// The core sees the page's disk reads but not what the engine does with the
// bytes, so the page tells it, in batches: which pictures it hands over
// (before the engine gets them) and which are drawn. Whatever is handed
// over and not drawn when the web process ends is a suspect:
// - a suspect in the engine alone at an ending, or a suspect a second time,
//   is refused: the page that starts again shows it as a picture that did
//   not load;
// - one of several at an ending is handed over again alone, with nothing
//   else in the engine, so that the next ending it causes names it alone.
//   Drawn, it is cleared.
// An ending that names no new suspect is one the pictures cannot explain,
// and the window's rule for endings (page_endings.h) decides; one that does
// starts the page again, up to suspect_restarts_at_most in a minute.
//
// Display-free; the window module keeps one record a window, on the main
// thread.

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "plim/result.h"

namespace desktop {

// Pictures in the engine at once: the sheet's decoders, its image tiles and
// the table's, well below this; a page that reports more has lost count.
inline constexpr std::size_t page_pictures_at_most = 20'000;

// Endings that named new suspects, in a minute, each starting the page
// again; one more gives the page up.
inline constexpr std::size_t suspect_restarts_at_most = 12;
inline constexpr std::chrono::seconds suspect_restarts_within{60};

struct PagePictures {
  std::map<std::string, int> handed;  // path, times handed over and not drawn
  std::set<std::string> suspected;    // handed over again alone
  std::set<std::string> refused;      // never handed over again
  std::deque<std::chrono::steady_clock::time_point> restarts;
};

// The page's report {handed: [paths], drawn: [paths]}; a report that is no
// such record, or that would hold more than page_pictures_at_most, is
// refused whole.
plim::Result<void> note_page_pictures(PagePictures& pictures, const nlohmann::json& args);

// What an ending named: the paths it made suspects and those it refused.
struct PictureEnding {
  std::vector<std::string> suspected;
  std::vector<std::string> refused;
  bool names_new() const { return !suspected.empty() || !refused.empty(); }
};

// The web process ended: the pictures handed over and not drawn become
// suspects (or refused), and none is in the engine any longer.
PictureEnding pictures_at_ending(PagePictures& pictures);

// Whether an ending that named new suspects at `now` starts the page again
// (counted) or the window has started it again too often this minute.
bool suspect_restart_allowed(PagePictures& pictures, std::chrono::steady_clock::time_point now);

// For the page that starts: {"refused": [paths], "suspected": [paths]}.
std::string page_suspects_json(const PagePictures& pictures);

}  // namespace desktop
