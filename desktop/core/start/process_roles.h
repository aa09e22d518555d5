#pragma once
// The four roles of the one executable, chosen by the first argument after
// the program's own path alone, byte for byte. The worker roles' entries are
// in desktop/core/workers/worker_roles.h.

namespace desktop {

enum class Role { Window, Inventory, InventorySandbox, SandboxCheck };

Role choose_role(int argc, const char* const* argv);

}  // namespace desktop
