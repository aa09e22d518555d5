#include "brisol/picture/vips_environment.h"

#include <cstdlib>

namespace brisol {

void vips_environment_prepare() {
  // The library takes this prefix itself when VIPSHOME is unset and its
  // modules lie below it, as a system install's do.
  ::setenv("VIPSHOME", VAMU_VIPS_PREFIX, 0);
}

}  // namespace brisol
