#pragma once
// Inventories: the running inventories of the process, by output path, each
// with the label of the window that started it and its stopped flag.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace desktop {

struct RunningInventory {
  std::string window;
  std::shared_ptr<std::atomic<bool>> stopped = std::make_shared<std::atomic<bool>>(false);
};

struct Inventories {
  std::mutex lock;
  std::unordered_map<std::string, RunningInventory> runs;  // output path -> run
};

// Marks every run that the window started as stopped; harmless twice.
void stop_window_inventories(Inventories& inventories, const std::string& label);

}  // namespace desktop
