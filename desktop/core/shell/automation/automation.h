#pragma once
// The automation room (desktop/core/shell/automation): whether a WebDriver
// session may drive the window, for the end-to-end tests.
//
// Automation for the end-to-end tests: only when VAMU_AUTOMATION=1 is set
// does the program let a WebDriver session drive its window. The session
// gets the window's own view, which is then built as automation-controlled.

namespace desktop::shell {

class GtkShell;

// Answers whether automation is on; call before the first view is made.
bool allow_automation(GtkShell& shell);

}  // namespace desktop::shell
