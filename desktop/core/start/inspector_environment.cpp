#include "desktop/core/start/inspector_environment.h"

#include <cstdlib>
#include <cstring>

namespace desktop {

bool automation_switch_on() {
  const char* value = std::getenv("VAMU_AUTOMATION");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

void inspector_environment_prepare() {
  ::unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  if (!automation_switch_on()) ::unsetenv("WEBKIT_INSPECTOR_SERVER");
}

}  // namespace desktop
