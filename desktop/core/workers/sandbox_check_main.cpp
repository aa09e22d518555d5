// "vamu --sandbox-check FOLDER FILE": the sandbox's self-check.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "brisol/sandbox/sandbox_check.h"
#include "desktop/core/workers/worker_roles.h"

namespace desktop {

void sandbox_check_main(int argc, const char* const* argv) {
  const std::vector<std::string> arguments(argv + 2, argv + argc);
  const int code = brisol::sandbox_check(arguments);
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace desktop
