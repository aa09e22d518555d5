#include "desktop/core/shell/web/drawing_choice.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace desktop::shell {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Mesa's software rasterizers as they name themselves ("llvmpipe (LLVM
// 15.0.6, 256 bits)", "softpipe", "Software Rasterizer" for swrast), also
// behind a layer such as zink ("zink (llvmpipe ...)").
constexpr std::array<std::string_view, 4> software_names{"llvmpipe", "softpipe", "swrast",
                                                         "software rasterizer"};

}  // namespace

Drawing drawing_for(std::string_view renderer) {
  const std::string name = lower(renderer);
  if (name.find_first_not_of(" \t") == std::string::npos) return Drawing::Cpu;
  for (std::string_view software : software_names) {
    if (name.find(software) != std::string::npos) return Drawing::Cpu;
  }
  return Drawing::EngineDefault;
}

std::string drawing_line(std::string_view renderer, Drawing drawing) {
  std::string line = "window: the GL renderer is ";
  line += renderer.empty() ? std::string("none") : "\"" + std::string(renderer) + "\"";
  line += drawing == Drawing::Cpu ? ", so the web view draws with the CPU"
                                  : ", so the web view draws as its engine chooses";
  return line;
}

}  // namespace desktop::shell
