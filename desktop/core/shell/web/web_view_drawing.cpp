#include "desktop/core/shell/web/web_view_drawing.h"

#include <glib.h>

namespace desktop::shell {

void draw_with_the_cpu() { g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", TRUE); }

}  // namespace desktop::shell
