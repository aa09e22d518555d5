#pragma once
// The memory report: the machine's figures, this process's memory and the
// memory of each of the web view's helper processes.
//
// The web view's list comes from a lister that may be slow (a busy helper
// can hold up the kernel's answers about it), so it is waited for a bounded
// time on a thread of its own; a list that comes late is dropped with that
// thread. Nothing fails: what the system will not say is 0 or left out.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "brisol/machine/memory.h"
#include "brisol/machine/processes.h"

namespace brisol {

struct ProcessMemory {
  std::string kind;
  std::uint32_t pid = 0;
  std::uint64_t bytes = 0;
};

struct MemoryReport {
  std::uint64_t installed = 0;
  std::uint64_t total = 0;
  std::uint64_t used = 0;
  std::uint64_t available = 0;
  std::vector<MemoryDetail> details;
  std::vector<ProcessMemory> processes;  // "host" first, then the web view's in its order
};

// The report for process `pid` ("host") and the web view's `listed`
// processes, against the kept `total`; `root` holds proc/ and sys/.
MemoryReport memory_gather(const std::string& root, std::uint64_t total, std::uint32_t pid,
                           const std::vector<WebViewProcess>& listed);

using WebViewLister = std::function<std::vector<WebViewProcess>()>;

// The lister's answer if it comes within `bound`, else the empty list.
std::vector<WebViewProcess> webview_list_within(WebViewLister lister, std::chrono::milliseconds bound);

}  // namespace brisol
