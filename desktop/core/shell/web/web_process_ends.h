#pragma once
// When a window's web process ends, for whatever reason (a crash, its memory
// limit, the system's out-of-memory killer, a signal, the watchdog of
// page_answers.h), the window comes back: the core logs why and what the
// ending named, and its page starts again as a window's page does (the core
// keeps what the old page handed down, page_restart.h), at once or after
// the pause page_restarts.h answers, meanwhile showing what it showed. The
// pictures the page had handed to its engine and not drawn are the ending's
// suspects (page_pictures.h): the core logs them by path and the new page
// does not hand them over again as they were. An ending that names new
// suspects never gives the window up; for any other, a second within a
// minute of the last (page_endings.h) gives the page up: a plain message
// takes the web view's place, and the window's close button still ends the
// program. An ending the program asked for as the window goes brings
// nothing back. Main thread.

#include <webkit2/webkit2.h>

#include <string>

#include "desktop/core/shell/module/gtk_shell.h"

namespace desktop::shell {

void web_process_ended(GtkShell& shell, const std::string& label, WebKitWebProcessTerminationReason reason);

// The window goes: a pause before its page starts again ends with it.
void stop_restarting(ShellWindow& window);

// Whether the window has a page to ask for anything: none once it was given
// up, nor in the pause before its page starts again.
bool has_page(const ShellWindow& window);

// The message shown in place of a page that was given up after it stopped
// twice within a minute.
std::string page_given_up_text(const std::string& product_name);

}  // namespace desktop::shell
