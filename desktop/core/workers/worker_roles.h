#pragma once
// The workers room (desktop/core/workers): the roles of the executable that
// make no window. "--inventory" takes one inventory in this process,
// "--inventory-sandbox" takes it fenced into its folder, and
// "--sandbox-check" probes that fence. Each reads its request from its own
// standard input or command line, stays single-threaded until it has
// confined itself, and ends the process with its own exit code; none
// returns. Nothing here uses another room of the core.

namespace desktop {

[[noreturn]] void inventory_main();
[[noreturn]] void inventory_sandbox_main();
// The self-check reads its folder and outside file from the command line.
[[noreturn]] void sandbox_check_main(int argc, const char* const* argv);

}  // namespace desktop
