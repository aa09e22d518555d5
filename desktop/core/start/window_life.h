#pragma once
// One window per process: when the shell is ready, a window-turn thread takes
// the turn, makes the window and waits for its page to begin loading.
//
//   ready -> turn (taken | duplicate: exit 0 | gave up) -> window made
//         -> page began (turn released) | 20 s without: exit 1
//
// Threads: `on_ready` and `page_began` run on the main thread;
// `run_window_turn` on the window-turn thread that `on_ready` starts.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/core/windows/window_turn.h"

namespace desktop {

struct App;

inline constexpr const char* page_never_loaded_text =
    "window: the first window's page never began to load, so this copy is leaving";

// What the window-turn thread works from.
struct WindowPlan {
  std::string data_folder;   // the local data folder that holds the lock file
  std::string title;         // the product name
  std::string note;          // empty without one
  std::vector<std::string> files;
  std::int64_t start_ns = 0;  // StartTime
};

struct WindowTiming {
  std::chrono::milliseconds page_wait{20'000};
  TurnTiming turn;
};

// The shell's ready event. Makes no window when the application has one.
void on_ready(App& app, const std::string& product_name, const std::string& identifier,
              const std::vector<std::string>& arguments);

// The body of the window-turn thread; answers once the window was made and
// its page had its time (or the copy was told to leave).
void run_window_turn(App& app, const WindowPlan& plan, const WindowTiming& timing = {},
                     WindowTurn& turn = window_turn());

// Labels the window, records its files and note, and has the shell build it;
// a failure goes into the log. Answers the label.
std::string make_window(App& app, const WindowPlan& plan);

// Every page-load notification of the window: the first releases the turn.
void page_began(WindowTurn& turn = window_turn());

}  // namespace desktop
