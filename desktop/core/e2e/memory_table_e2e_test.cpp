// The memory table's figures as the real page gets them: every detail and
// process kind it must name and explain on this platform.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "desktop/core/e2e/harness.h"

namespace e2e {
namespace {

TEST(MemoryTable, reads_the_details_and_the_web_views_renderer_and_network_process) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  // The page's first request starts the network process; the renderer is
  // there from the start.
  nlohmann::json report;
  std::set<std::string> kinds;
  for (int attempt = 0; attempt < 50; ++attempt) {
    report = page.invoke("memory_report");
    ASSERT_EQ(report["ok"], true) << report.dump();
    kinds.clear();
    for (const auto& row : report["value"]["processes"]) {
      if (row["bytes"].get<double>() > 0) kinds.insert(row["kind"].get<std::string>());
    }
    if (kinds.contains("renderer") && kinds.contains("utility")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const auto& value = report["value"];
  EXPECT_EQ(value["processes"][0]["kind"], "host") << report.dump();
  EXPECT_TRUE(kinds.contains("renderer")) << report.dump();
  EXPECT_TRUE(kinds.contains("utility")) << report.dump();
  // Kinds the table labels and explains; any other would show bare.
  for (const auto& kind : kinds) {
    EXPECT_TRUE(kind == "host" || kind == "renderer" || kind == "utility" || kind == "gpu") << kind;
  }

  std::vector<std::string> details;
  for (const auto& detail : value["details"]) details.push_back(detail["name"].get<std::string>());
  EXPECT_EQ(details, (std::vector<std::string>{"Committed", "Commit limit", "Cached"})) << report.dump();
  // Shares of what this computer has and of what is in use can be shown.
  EXPECT_GT(value["installed"].get<double>(), 0);
  EXPECT_GT(value["used"].get<double>(), 0);
}

}  // namespace
}  // namespace e2e
