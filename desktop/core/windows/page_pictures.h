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
//   Drawn, it is cleared;
// - at an ending that follows closely on another (a folder of many
//   crashers), the suspects the engine never drew in this window are
//   refused at once rather than drawn again alone, so that N crashers cost
//   about N endings; those it drew before are drawn again alone, so that a
//   good picture redrawn beside a crasher is not lost with it.
// What the window then does is page_restarts.h's.
//
// Display-free; the window module keeps one record a window, on the main
// thread.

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

// The pictures drawn in a window that it remembers as drawn: the latest
// ones, as many as a page may hand over at once.
inline constexpr std::size_t page_pictures_drawn_kept = page_pictures_at_most;

// Pictures the engine drew in this window, the latest first to stay.
struct DrawnPictures {
  std::set<std::string> paths;
  std::deque<std::string> order;  // oldest first
};

struct PagePictures {
  std::map<std::string, int> handed;  // path, times handed over and not drawn
  std::set<std::string> suspected;    // handed over again alone
  std::set<std::string> refused;      // never handed over again
  DrawnPictures drawn;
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

// Whether an ending follows closely on the one before (page_restarts.h).
enum class EndingPace { Apart, Close };

// The web process ended: the pictures handed over and not drawn become
// suspects (or refused), and none is in the engine any longer.
PictureEnding pictures_at_ending(PagePictures& pictures, EndingPace pace);

// For the page that starts: {"refused": [paths], "suspected": [paths]}.
std::string page_suspects_json(const PagePictures& pictures);

}  // namespace desktop
