#pragma once
// How the web views draw, chosen once when the shell starts from the GL
// renderer the display offers: a software renderer (Mesa's llvmpipe,
// softpipe or swrast) or none at all means the CPU, since the engine's GPU
// painting through a software driver crashes its web process; a hardware
// renderer keeps the engine's own choice. No GTK here.

#include <string>
#include <string_view>

namespace desktop::shell {

enum class Drawing { EngineDefault, Cpu };

// `renderer` is the GL_RENDERER text, empty when no GL context could be made.
Drawing drawing_for(std::string_view renderer);

// The core log line naming the renderer and the choice.
std::string drawing_line(std::string_view renderer, Drawing drawing);

}  // namespace desktop::shell
