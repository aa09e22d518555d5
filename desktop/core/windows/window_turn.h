#pragma once
// The window turn: copies of the program make their windows one after
// another. A copy takes an exclusive lock on "window-turn.lock" in the local
// data folder, makes its window and lets go once its page begins to load.
//
// The lock file's modified time is the turn stamp: 1970-01-01 for a file
// just made, afterwards the StartTime of the last copy without a note that
// took the turn. A copy without a note whose StartTime lies within 0.2 s of
// the stamp (either side) folds into that launch: a burst of launches by the
// desktop becomes one window. A copy with a note never folds and never
// stamps; it only waits.
//
// Threads: `take_window_turn` blocks (polling every 20 ms, up to 4 s) and
// runs on the window-turn thread. `WindowTurn` is process-wide; its held
// turn has its own lock, taken for one short put or take.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "plim/unique_fd.h"

namespace desktop {

inline constexpr const char* window_turn_file_name = "window-turn.lock";

enum class TurnOutcome { Taken, Duplicate, GaveUp };

struct Turn {
  TurnOutcome outcome = TurnOutcome::GaveUp;
  plim::UniqueFd lock_file;  // holds the lock when taken
};

enum class Note { Without, With };

// What the turn waits with; tests shorten it.
struct TurnTiming {
  std::chrono::milliseconds poll{20};
  std::chrono::seconds give_up_after_whole_seconds_above{3};
};

// `folder` is the local data folder (made with its parents when missing);
// `start_ns` this copy's StartTime in nanoseconds since 1970.
Turn take_window_turn(const std::string& folder, Note note, std::int64_t start_ns,
                      const TurnTiming& timing = {});

// Whether the file's modified time lies within 0.2 s of `start_ns`, either
// side; false when its metadata cannot be read.
bool turn_is_recent(int lock_file, std::int64_t start_ns);

// `$XDG_DATA_HOME/<identifier>`, with ~/.local/share when XDG_DATA_HOME is
// unset or not absolute; empty when no home folder can be named.
std::string local_data_folder(const std::string& identifier);

// The process's turn: the lock file while this copy holds the turn, and
// whether its page has begun to load.
class WindowTurn {
 public:
  void hold(plim::UniqueFd lock_file);  // closes one held before
  void release();                       // closing the file lets go of the lock
  bool holding() const;

  // The first page-load notification sets it; it is never cleared.
  void mark_page_began() { page_began_.store(true); }
  bool page_began() const { return page_began_.load(); }

 private:
  mutable std::mutex lock_;
  plim::UniqueFd held_;
  std::atomic<bool> page_began_{false};
};

WindowTurn& window_turn();

}  // namespace desktop
