#include "desktop/core/shell/web/drawing_choice.h"

#include <gtest/gtest.h>

namespace desktop::shell {
namespace {

TEST(DrawingChoice, a_software_renderer_or_none_draws_with_the_cpu) {
  const struct {
    const char* renderer;
    Drawing drawing;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", Drawing::Cpu},
      {"softpipe", Drawing::Cpu},
      {"Software Rasterizer", Drawing::Cpu},
      {"Mesa swrast", Drawing::Cpu},
      {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", Drawing::Cpu},
      {"LLVMPIPE", Drawing::Cpu},
      {"", Drawing::Cpu},
      {"  ", Drawing::Cpu},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Drawing::EngineDefault},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", Drawing::EngineDefault},
      {"NVIDIA GeForce GTX 1080/PCIe/SSE2", Drawing::EngineDefault},
      {"virgl (Intel(R) Iris(R) Xe Graphics)", Drawing::EngineDefault},
  };
  for (const auto& c : cases) EXPECT_EQ(drawing_for(c.renderer), c.drawing) << c.renderer;
}

TEST(DrawingChoice, the_log_line_names_the_renderer_and_the_choice) {
  EXPECT_EQ(
      drawing_line("llvmpipe (LLVM 15.0.6, 256 bits)", Drawing::Cpu),
      "window: the GL renderer is \"llvmpipe (LLVM 15.0.6, 256 bits)\", so the web view draws with the CPU");
  EXPECT_EQ(drawing_line("", Drawing::Cpu),
            "window: the GL renderer is none, so the web view draws with the CPU");
  EXPECT_EQ(
      drawing_line("NVIDIA GeForce GTX 1080/PCIe/SSE2", Drawing::EngineDefault),
      "window: the GL renderer is \"NVIDIA GeForce GTX 1080/PCIe/SSE2\", so the web view draws as its engine "
      "chooses");
}

}  // namespace
}  // namespace desktop::shell
