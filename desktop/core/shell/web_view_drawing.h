#pragma once
// The web views' drawing on the CPU, for a display whose GL renderer is a
// software one or none (drawing_choice.h): the engine paints its layers with
// its CPU painter rather than through GL, and no web view asks for hardware
// acceleration. Main thread.

#include <webkit2/webkit2.h>

#include "desktop/core/shell/drawing_choice.h"

namespace desktop::shell {

// Once, before the first web view makes its web process: the web process
// reads the engine's painting switch from the environment it inherits.
void draw_with_the_cpu();

// Each web view as it is made.
void set_view_drawing(WebKitSettings* settings, Drawing drawing);

}  // namespace desktop::shell
