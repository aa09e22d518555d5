#pragma once
// The state room (desktop/core/state): the window process's state objects
// (App here, the held files, the running inventories), the process's log
// buffer and its start time. Start, the commands and the dispatcher reach
// them; of the other rooms they use only the window model (App holds the
// players).
//
// The window process's state objects, in the order they are registered, and
// the shell they live in. Each state object is its own lock around its map,
// taken for one short update at a time; no code takes two at once.

#include <memory>

#include "desktop/core/state/held_files.h"
#include "desktop/core/state/inventories.h"
#include "desktop/core/windows/players.h"

namespace desktop {

class Shell;
class BlockingPool;

struct App {
  ExitFiles exit_files;
  OpenFiles open_files;
  std::shared_ptr<Players> players = std::make_shared<Players>();
  Inventories inventories;

  Shell* shell = nullptr;         // null until the shell is built, and in tests
  BlockingPool* pool = nullptr;   // for work that a command or event starts
};

}  // namespace desktop
