#pragma once
// When a window's web process ends, for whatever reason (a crash, the
// system's out-of-memory killer, a signal), the window comes back: the core
// logs why and its page starts again as a window's page does (the core
// keeps what the old page handed down, page_restart.h). The pictures the
// page had handed to its engine and not drawn are the ending's suspects
// (page_pictures.h): the core logs them by path and the new page does not
// hand them over again as they were. An ending that names new suspects
// starts the page again, up to a bound a minute; for any other, a second
// ending within a minute of the last (page_endings.h) gives the page up: a
// plain message takes the web view's place, and the window's close button
// still ends the program. An ending the program asked for as the window
// goes brings nothing back; one it asked for because the page stopped
// answering (page_answers.h) is an ending like the others. Main thread.

#include <webkit2/webkit2.h>

#include <cstddef>
#include <string>

#include "desktop/core/shell/module/gtk_shell.h"

namespace desktop::shell {

void web_process_ended(GtkShell& shell, const std::string& label, WebKitWebProcessTerminationReason reason);

// The message shown in place of a page that was given up after it stopped
// `times` within a minute.
std::string page_given_up_text(const std::string& product_name, std::size_t times = 2);

}  // namespace desktop::shell
