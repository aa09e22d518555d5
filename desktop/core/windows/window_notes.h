#pragma once
// WindowNotes: what each window was made for ("--note=" on the command
// line), kept from the making of the window until its page asks once.
// Process-wide, behind its own lock; only non-empty notes are kept.

#include <string>

namespace desktop {

void add_window_note(const std::string& label, const std::string& note);

// The first note kept for the label, taken out; empty when there is none.
std::string take_window_note(const std::string& label);

}  // namespace desktop
