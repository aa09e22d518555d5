#pragma once
// The web engine's remote inspector servers, kept out of a window's web
// engine outside the program's test mode.
//
// WebKitGTK opens an inspector server in any program whose environment
// names one (WEBKIT_INSPECTOR_SERVER, WEBKIT_INSPECTOR_HTTP_SERVER): any
// local user who reaches the port runs script in the page, and through the
// page's commands reads and writes the user's files. People who work on web
// views set these for their own programs, so a window takes them out of its
// environment before the engine and its web processes can see them. The
// inspector the program opens inside its own window for its developers
// (VAMU_DEVTOOLS=1) needs neither.
//
// Test mode (VAMU_AUTOMATION=1) keeps WEBKIT_INSPECTOR_SERVER when it names
// a loopback address (inspector_server.h): the WebDriver service that starts
// the program names its own port there and drives the window through it.
// Another address is dropped. Either way the log's first core line says so.
//
// Threads: call while the process has one thread. Removing a variable while
// another thread reads the environment is how the window process once ended
// in getenv.

namespace desktop {

// Whether the program runs in its test mode, where a WebDriver session may
// drive its window: VAMU_AUTOMATION is "1".
bool automation_switch_on();

// Removes WEBKIT_INSPECTOR_HTTP_SERVER, and WEBKIT_INSPECTOR_SERVER too
// outside test mode or when it names no loopback address, from the process's
// environment; in test mode a start line of the log says what became of the
// server.
void inspector_environment_prepare();

}  // namespace desktop
