#include "desktop/core/state/inventories.h"

namespace desktop {

void stop_window_inventories(Inventories& inventories, const std::string& label) {
  std::lock_guard guard(inventories.lock);
  for (auto& [output, run] : inventories.runs) {
    if (run.label == label && run.progress) run.progress->stop();
  }
}

}  // namespace desktop
