#include "desktop/core/shell/web_view_drawing.h"

#include <glib.h>

namespace desktop::shell {

void draw_with_the_cpu() { g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", TRUE); }

void set_view_drawing(WebKitSettings* settings, Drawing drawing) {
  if (drawing != Drawing::Cpu) return;
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace desktop::shell
