#include "desktop/core/start/inspector_environment.h"

#include <cstdlib>
#include <cstring>

#include "desktop/core/start/inspector_server.h"
#include "desktop/core/state/log_buffer.h"

namespace desktop {

bool automation_switch_on() {
  const char* value = std::getenv("VAMU_AUTOMATION");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

void inspector_environment_prepare() {
  ::unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  if (!automation_switch_on()) {
    ::unsetenv("WEBKIT_INSPECTOR_SERVER");
    return;
  }
  const char* server = std::getenv("WEBKIT_INSPECTOR_SERVER");
  if (server == nullptr) return;
  const InspectorServerChoice choice = inspector_server_choice(server);
  process_log().start_line(choice.line);
  if (!choice.kept) ::unsetenv("WEBKIT_INSPECTOR_SERVER");
}

}  // namespace desktop
