#pragma once
// The window room (desktop/core/shell/window): a window and what the page
// asks of it: its making (here), actions, events, frames and states, a close
// from outside the page, the monitors and screen size, and the shell's own
// operations with their arguments.
//
// A window and its web view: built hidden (the page shows it), loading the
// embedded page, refusing to leave it, and reporting its life to the core.

#include "desktop/core/shell/module/gtk_shell.h"

namespace desktop::shell {

plim::Result<ShellWindow> build_window(GtkShell& shell, const WindowSpec& wanted);

// The close-requested steps, as for the window manager's close button: the
// core lets go of the window's video child window, player and inventories.
// Answers whether the window may go now; when a player is still stopping,
// the window hides and goes once it has stopped.
bool close_requested(GtkShell& shell, const std::string& label, GtkWidget* window);

// Closes the window `label` as its close button would (nothing when it is
// gone already).
void close_window(GtkShell& shell, const std::string& label);

// Whether `uri` is a page of the program's own origin.
bool is_own_page(const char* uri);

}  // namespace desktop::shell
