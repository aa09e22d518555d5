#pragma once
// The four roles of the one executable, chosen by the first argument after
// the program's own path alone, byte for byte.

namespace desktop {

enum class Role { Window, Inventory, InventorySandbox, SandboxCheck };

Role choose_role(int argc, const char* const* argv);

// The worker roles' entries: each reads its own input and ends the process
// with its own exit code; none returns.
[[noreturn]] void inventory_main();
[[noreturn]] void inventory_sandbox_main();
// The self-check reads its folder and outside file from the command line.
[[noreturn]] void sandbox_check_main(int argc, const char* const* argv);

}  // namespace desktop
