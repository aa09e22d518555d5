#pragma once
// A window and its web view: built hidden (the page shows it), loading the
// embedded page, refusing to leave it, and reporting its life to the core.

#include "desktop/core/shell/gtk_shell.h"

namespace desktop::shell {

plim::Result<ShellWindow> build_window(GtkShell& shell, const WindowSpec& spec);

// Whether `uri` is a page of the program's own origin.
bool is_own_page(const char* uri);

}  // namespace desktop::shell
