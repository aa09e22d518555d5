#pragma once
// The shell's life events and what the core does with them.
//
// Run events (main thread): ready makes the window; exit requested and exit
// each write the held files and then the log. The first pass empties both,
// so the second writes only what was held or logged in between.
//
// Window events (main thread): close-requested and destroyed each forget the
// window's video child window, stop its player on the blocking pool without
// waiting, and mark its inventories stopped. Each step is harmless twice,
// since a normal close brings both events.

#include <string>
#include <vector>

namespace desktop {

struct App;

enum class RunEvent { Ready, ExitRequested, Exit };
enum class WindowEvent { CloseRequested, Destroyed };

void window_event_handler(App& app, const std::string& label, WindowEvent event);

// Those steps: the window's video child window, player and inventories go.
void let_go_of_window(App& app, const std::string& label);

// Exit requested and exit: the held files, then the log.
void exit_steps(App& app);

// The arguments after the program's own path that are valid UTF-8 and name
// an existing regular file (links followed), in their order.
std::vector<std::string> file_arguments(const std::vector<std::string>& arguments);

// The first argument that begins with "--note=" gives the window's note.
std::string note_argument(const std::vector<std::string>& arguments);

}  // namespace desktop
