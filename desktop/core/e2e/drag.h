#pragma once
// A real drag and drop between two X clients: a drag source (the test's own
// small GTK program) offers files or text, and the pointer, driven by
// xdotool, carries the offer onto a point of the screen and lets it go.
//
// Each step waits for the source to say it has happened (the drag begun, a
// target taking the offer, the drag ended) rather than for a guessed pause,
// so a drop lands on a machine many times busier than its cores.

#include <string>

#include "desktop/core/e2e/harness.h"

namespace e2e {

enum class Offer {
  Taken,         // the target takes it: the drop waits until it has
  MayBeRefused,  // the pointer rests on the target a while, then lets go, taken or not
};

// `what` is "files 'PATH' ..." or "text WORDS", as the drag source takes
// them; the source's window stands at (source_x, source_y) and the offer is
// let go at (x, y). Fails the test (not fatally) when a step never comes.
void drag_and_drop(const Desktop& desktop, const std::string& what, int source_x, int source_y, int x, int y,
                   Offer offer = Offer::Taken);

}  // namespace e2e
