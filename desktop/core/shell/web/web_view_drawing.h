#pragma once
// The web views' drawing on the CPU, for a display whose GL renderer is a
// software one or none (drawing_choice.h): the engine paints its layers with
// its CPU painter rather than through GL on its GPU painting threads, which
// crashed in Mesa's software driver. The engine still composites the painted
// layers as it chooses. (Its hardware-acceleration policy "never" also keeps
// GPU painting off, but holds every page in memory of its own: the web
// view's memory after ten pages of the contact sheet came to three times
// that after the first.) Main thread.

namespace desktop::shell {

// Once, before the first web view makes its web process: the web process
// reads the engine's painting switch from the environment it inherits.
void draw_with_the_cpu();

}  // namespace desktop::shell
