#pragma once
// A close from outside the page: the frame's close button, the window
// manager, the web view's own close (a driver's), or a signal (SIGTERM,
// SIGINT, SIGHUP, as a logout or a shutdown sends them). The page gets no
// word of these, while it still holds the log lines of its last second and
// perhaps a number typed into a settings field and not yet taken; so the
// core asks it for them first, hides the window, and goes on once the page
// has answered or a second has passed (page_log_wait.h). The page takes the
// field's entry, hands the settings down and then answers. The page's own
// close does the same itself and goes straight to close_window.
//
// A signal ends the program as the close of its last window does: the held
// texts are written, then the log, then the process ends with 0. The signal
// is taken on the main loop, never in a signal handler.
//
// Threads: main thread only.

#include <functional>
#include <string>
#include <vector>

#include "desktop/core/shell/module/gtk_shell.h"

namespace desktop::shell {

// Asks the pages of `labels` for their pending log lines, then runs `then`
// on the main loop once they have answered or the wait is over; at once
// when no page can answer.
void after_page_logs(GtkShell& shell, const std::vector<std::string>& labels, std::function<void()> then);

// The close-requested event from outside the page. Answers whether the
// window may go now; otherwise it goes (or waits for its player) once its
// page has answered.
bool close_from_outside(GtkShell& shell, const std::string& label, GtkWidget* window);

// The same for the web view's own close, which has no answer to give.
void close_window_from_outside(GtkShell& shell, const std::string& label);

// Takes SIGTERM, SIGINT and SIGHUP on the main loop. Once, after the shell is
// built.
void end_on_signals(GtkShell& shell);

}  // namespace desktop::shell
