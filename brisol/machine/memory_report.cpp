#include "brisol/machine/memory_report.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace brisol {

MemoryReport memory_gather(const std::string& root, std::uint64_t total, std::uint32_t pid,
                           const std::vector<WebViewProcess>& listed) {
  MemoryReport report;
  report.total = total;
  SystemMemory system = system_memory(root, total);
  report.used = system.used;
  report.available = system.available;
  report.details = std::move(system.details);
  report.processes.push_back({"host", pid, process_memory(root, pid)});
  for (const WebViewProcess& process : listed) {
    report.processes.push_back({process.kind, process.pid, process_memory(root, process.pid)});
  }
  report.installed = installed_memory(root);
  return report;
}

std::vector<WebViewProcess> webview_list_within(WebViewLister lister, std::chrono::milliseconds bound) {
  // One list over a channel that either side may leave first.
  struct Channel {
    std::mutex lock;
    std::condition_variable sent;
    std::optional<std::vector<WebViewProcess>> list;
  };
  auto channel = std::make_shared<Channel>();
  try {
    std::thread([channel, lister = std::move(lister)] {
      std::vector<WebViewProcess> list;
      try {
        list = lister();
      } catch (...) {
        list.clear();  // an empty list, as when the web view will not say
      }
      std::lock_guard guard(channel->lock);
      channel->list = std::move(list);
      channel->sent.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return {};  // no thread to be had: as a list that never came
  }
  std::unique_lock guard(channel->lock);
  if (!channel->sent.wait_for(guard, bound, [&] { return channel->list.has_value(); })) return {};
  return std::move(*channel->list);
}

}  // namespace brisol
