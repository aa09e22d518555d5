#pragma once
// A window's page starts again after its web process ended. The new page
// starts as a window's page does, so the core first makes what it held for
// the old one right for it:
// - the texts held for exit are written now, since the new page reads its
//   settings file from disk and would otherwise start from an older text
//   and hand that down over the newer one;
// - the window's video child window, player and inventories go, since the
//   new page knows nothing of them (as on a close);
// - the note and files the window was made with are held again, since the
//   old page took them and the new one asks once more.
// The log goes on as it is: the new page's start of it changes nothing.
//
// Main thread (the shell's ending handler).

#include "desktop/core/windows/shell.h"

namespace desktop {

struct App;

void restart_page(App& app, const WindowSpec& made);

}  // namespace desktop
