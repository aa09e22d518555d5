// The memory table's figures as the real page gets them: every detail and
// process kind it must name and explain on this platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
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

// The process ids of a memory report's rows other than "host".
std::set<pid_t> helper_rows(const nlohmann::json& report) {
  std::set<pid_t> out;
  for (const auto& row : report["value"]["processes"]) {
    if (row["kind"] != "host") out.insert(row["pid"].get<pid_t>());
  }
  return out;
}

TEST(MemoryTable, a_window_leaves_out_the_processes_of_the_window_it_opened) {
  Desktop desktop;
  Session page(desktop, {"--note=Video"});
  NEED(page);
  ASSERT_TRUE(eventually([&] { return desktop.visible_windows("Video").size() == 1; }))
      << desktop.launch_logs();
  const std::string first = desktop.visible_windows("Video").front();
  const auto core = page.invoke("memory_report")["value"]["processes"][0]["pid"].get<pid_t>();
  ASSERT_TRUE(eventually([&] { return !helper_rows(page.invoke("memory_report")).empty(); }))
      << page.invoke("memory_report").dump();

  // v: another copy of the program opens a video window of its own, below
  // this one's core.
  desktop.run("xdotool windowactivate --sync " + first + " key --clearmodifiers v");
  ASSERT_TRUE(eventually([&] { return desktop.visible_windows("Video").size() == 2; }))
      << desktop.run("xdotool search --name .");
  pid_t other = 0;
  for (const auto& id : desktop.visible_windows("Video")) {
    std::smatch m;
    const std::string line = desktop.run("xprop -id " + id + " _NET_WM_PID");
    if (std::regex_search(line, m, std::regex("= ([0-9]+)")) && std::stoi(m[1]) != core)
      other = std::stoi(m[1]);
  }
  ASSERT_NE(other, 0) << "no core of its own for the second window";
  std::vector<pid_t> others;
  ASSERT_TRUE(eventually([&] {
    others = web_processes_under(other);
    return !others.empty();
  })) << "the second window's renderer never showed";

  const auto report = page.invoke("memory_report");
  const std::set<pid_t> rows = helper_rows(report);
  for (pid_t pid : web_processes_under(other)) {
    if (std::find(others.begin(), others.end(), pid) == others.end()) others.push_back(pid);
  }
  EXPECT_FALSE(rows.empty()) << report.dump();
  for (pid_t pid : others)
    EXPECT_FALSE(rows.contains(pid)) << pid << " is the second window's: " << report.dump();
  for (pid_t pid : page.web_processes()) {
    if (std::find(others.begin(), others.end(), pid) == others.end()) {
      EXPECT_TRUE(rows.contains(pid)) << pid << " is this window's own renderer: " << report.dump();
    }
  }
}

}  // namespace
}  // namespace e2e
