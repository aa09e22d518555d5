#pragma once
// Starting another copy of the program for a new window: the program's own
// path with the one argument "--note=" + note, standard input, output and
// error on /dev/null, the folder and environment inherited, no other open
// file. A thread of its own waits for the copy; its exit code is never
// reported.

#include <string>

#include "plim/result.h"

namespace desktop {

// Answers once the copy has started. Fails with the system's error text.
// A reaper thread that cannot start throws (the caller's panic).
plim::Result<void> start_window_copy(const std::string& program, const std::string& note);

}  // namespace desktop
