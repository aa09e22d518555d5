#pragma once
// The roles of the one executable, chosen by the first argument after the
// program's own path alone, byte for byte. The worker roles' entries are in
// desktop/core/workers/worker_roles.h; the drawing child's in
// brisol/picture/drawing_child_main.h.

namespace desktop {

enum class Role { Window, Inventory, InventorySandbox, SandboxCheck, DrawingSandbox };

Role choose_role(int argc, const char* const* argv);

}  // namespace desktop
