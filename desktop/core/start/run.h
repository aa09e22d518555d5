#pragma once
// The start room (desktop/core/start): every copy of the program begins
// here. It chooses the process role and hands a worker role to its entry;
// a window process records its start time, registers its state objects,
// builds the command table and the dispatcher, loads the window module and
// runs it. The run and window events the module reports are answered here
// too (life_events.h, window_life.h). The one room that uses all the others.

namespace desktop {

// Chooses the process role from the first argument; a worker role ends the
// process itself. A window process installs the panic hook, records
// StartTime, registers its state objects, builds the application
// configuration on a thread of its own, then builds the shell and runs its
// event loop. Returns only if the loop does.
int run(int argc, char** argv);

// The window process's panic hook: "panic at " + file:line + ": " + message
// into the log (kept only while a log is started), then the hook it replaces.
void install_panic_hook();

}  // namespace desktop
