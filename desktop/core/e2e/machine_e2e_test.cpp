// The machine's figures and the thumbnail commands from the real page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "brisol/picture/bmp_builder_test.h"
#include "desktop/core/e2e/harness.h"

namespace e2e {
namespace {

TEST(MachineCommands, answer_the_page_with_the_screen_and_the_web_views_processes) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  EXPECT_EQ(page.invoke("panel_resolution"),
            (nlohmann::json{{"ok", true}, {"value", {{"x", 1920}, {"y", 1080}}}}));

  const auto report = page.invoke("memory_report");
  ASSERT_EQ(report["ok"], true) << report.dump();
  const auto& processes = report["value"]["processes"];
  ASSERT_GE(processes.size(), 2u) << report.dump();
  EXPECT_EQ(processes[0]["kind"], "host");
  bool renderer = false;
  for (const auto& row : processes) {
    if (row["kind"] == "renderer" && row["bytes"].get<double>() > 0) renderer = true;
  }
  EXPECT_TRUE(renderer) << "the web process that shows this page: " << report.dump();
  EXPECT_GT(report["value"]["total"].get<double>(), 0);

  const auto uptimes = page.invoke("uptime_process");
  ASSERT_EQ(uptimes["ok"], true) << uptimes.dump();
  EXPECT_GE(uptimes["value"]["process"].get<double>() + 50, uptimes["value"]["main"].get<double>());
}

TEST(ThumbnailCommands, answer_the_page_with_raw_pixels_or_the_failure) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  brisol::testing::BmpRecipe recipe;
  recipe.width = 8;
  recipe.height = 4;
  recipe.pixels.assign(8 * 4 * 3, 90);
  const auto bytes = brisol::testing::bmp_file(recipe);
  const std::string path = (desktop.home() / "small.bmp").string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  const auto render = page.invoke("thumbnail_render", {{"path", path},
                                                       {"fit", "SquareFit"},
                                                       {"beam", 4},
                                                       {"screenWidth", 1920},
                                                       {"screenHeight", 1080},
                                                       {"backingPerCss", 1},
                                                       {"gamut", "display-p3"}});
  ASSERT_EQ(render["ok"], true) << render.dump();
  EXPECT_EQ(render["value"]["bytes"], 20 + 4 * 2 * 4);
  const auto natural = page.invoke("thumbnail_natural", {{"path", path + ".gone"}, {"gamut", "srgb"}});
  EXPECT_EQ(natural, (nlohmann::json{
                         {"ok", false},
                         {"error", "thumbnail: " + path + ".gone: No such file or directory (0x80070002)"}}));
}

}  // namespace
}  // namespace e2e
