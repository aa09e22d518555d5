#include "desktop/core/start/process_roles.h"

#include <cstring>

#include "brisol/picture/drawing_child_main.h"

namespace desktop {

Role choose_role(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return Role::Window;
  // Byte-for-byte equality also settles "not valid UTF-8": such an argument
  // equals no flag.
  const char* first = argv[1];
  if (std::strcmp(first, "--inventory") == 0) return Role::Inventory;
  if (std::strcmp(first, "--inventory-sandbox") == 0) return Role::InventorySandbox;
  if (std::strcmp(first, "--sandbox-check") == 0) return Role::SandboxCheck;
  if (std::strcmp(first, brisol::drawing_child_argument) == 0) return Role::DrawingSandbox;
  return Role::Window;
}

}  // namespace desktop
