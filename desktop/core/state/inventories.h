#pragma once
// Inventories: the running inventories of the process, by output path as
// the page sent it, each with the label of the window that started it and
// the run's live progress.
//
// An entry exists exactly while its run works: added before the run starts,
// removed when it has ended, whatever the outcome. The lock is held for one
// short step (a check and an insertion, a removal, a look-up with a
// snapshot, one pass over the map), never while a run works. Lock order: this
// lock, then a progress's path lock; runs never take this lock.
//
// Another spelling of an output's path, and an output that a run of another
// process writes, are refused by the run itself, through the output's lock
// (brisol/inventory/output_lock.h).

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "tarvo/inventory/records.h"

namespace desktop {

struct RunningInventory {
  std::string label;  // the window that started the run
  std::shared_ptr<tarvo::inventory::SharedProgress> progress;
};

struct Inventories {
  std::mutex lock;
  std::unordered_map<std::string, RunningInventory> runs;  // output path -> run
};

// Marks every run that the window started as stopped; harmless twice.
void stop_window_inventories(Inventories& inventories, const std::string& label);

}  // namespace desktop
