// The machine's figures: memory_report, panel_resolution and uptime_process.
// None of them fails; what the system will not say answers 0 or is left out.
#include <unistd.h>

#include <chrono>

#include "brisol/machine/memory_report.h"
#include "brisol/machine/uptime.h"
#include "desktop/core/commands/command_modules.h"
#include "desktop/core/state/app.h"
#include "desktop/core/state/start_time.h"
#include "desktop/core/windows/shell.h"

namespace desktop {
namespace {

using namespace std::chrono_literals;

// Built on ordered_json, which writes keys in the order they are given; plain nlohmann::json would
// sort them and "available" would come first.
nlohmann::ordered_json report_json(const brisol::MemoryReport& report) {
  nlohmann::ordered_json details = nlohmann::ordered_json::array();
  for (const auto& detail : report.details) {
    details.push_back({{"name", detail.name}, {"bytes", detail.bytes}});
  }
  nlohmann::ordered_json processes = nlohmann::ordered_json::array();
  for (const auto& process : report.processes) {
    processes.push_back({{"kind", process.kind}, {"pid", process.pid}, {"bytes", process.bytes}});
  }
  return {{"installed", report.installed}, {"total", report.total}, {"used", report.used},
          {"available", report.available}, {"details", details},    {"processes", processes}};
}

Answer memory_report(Call& c) {
  // The label itself is not needed. Asking for it makes c.ok() false when the calling web view has
  // no window, so such a call is refused.
  c.window();
  if (!c.ok()) return c.refusal();
  const auto pid = static_cast<std::uint32_t>(::getpid());
  std::vector<brisol::WebViewProcess> listed;
  // Without a shell this process has no web view, and so no helpers.
  if (c.app().shell != nullptr) {
    // The listing is given two seconds. The lambda takes pid by value and so keeps no reference
    // into this frame.
    listed = brisol::webview_list_within([pid] { return brisol::webview_processes("/", pid); }, 2s);
  }
  return answer_json(report_json(brisol::memory_gather("/", brisol::total_memory(), pid, listed)));
}

Answer panel_resolution(Call& c) {
  if (!c.ok()) return c.refusal();
  Shell::ScreenSize screen;
  if (c.app().shell != nullptr) screen = c.app().shell->screen_size();
  std::uint32_t x = 0, y = 0;
  // Both sides must fit or neither is used: 1920 by -1 answers 0 and 0, not 1920 and 0. The upper
  // bound keeps the casts below from wrapping.
  if (screen.width > 0 && screen.height > 0 && screen.width <= UINT32_MAX && screen.height <= UINT32_MAX) {
    x = static_cast<std::uint32_t>(screen.width);
    y = static_cast<std::uint32_t>(screen.height);
  }
  return answer_json({{"x", x}, {"y", y}});
}

Answer uptime_process(Call& c) {
  if (!c.ok()) return c.refusal();
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // The seconds are widened to 64 bits before they are multiplied; 2 s and 5 ns give
  // 2,000,000,005.
  const std::int64_t now_ns = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  return answer_json(
      {{"process", brisol::process_uptime_ms()}, {"main", brisol::elapsed_ms(start_time_ns(), now_ns)}});
}

}  // namespace

// The memory report can wait on its process list, so it is Async.
std::vector<CommandRow> machine_commands() {
  return {
      {"uptime_process", Runs::Sync, uptime_process},
      {"memory_report", Runs::Async, memory_report},
      {"panel_resolution", Runs::Async, panel_resolution},
  };
}

}  // namespace desktop
