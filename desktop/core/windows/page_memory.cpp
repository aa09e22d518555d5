#include "desktop/core/windows/page_memory.h"

#include <algorithm>

namespace desktop {

WebProcessMemory web_process_memory(std::uint64_t total_bytes) {
  const std::uint64_t limit = std::min(total_bytes / web_process_memory_share, web_process_memory_most);
  // A runaway grows by hundreds of megabytes a second: it is measured every
  // second, not every half minute as the engine would.
  return {static_cast<std::uint32_t>(limit / (1024 * 1024)), 0.5, 0.75, 1.0, 1.0};
}

}  // namespace desktop
