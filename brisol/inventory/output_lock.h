#pragma once
// One writer for an inventory output across every process of the program.
//
// Each window is a process of its own, and Inventories keeps apart only the
// runs of one process. A run therefore also holds an advisory lock (flock) on
// a lock file named for its output, in a folder that only this user may
// write: "vamu" under $XDG_RUNTIME_DIR, or /tmp/vamu-UID when the session
// names no runtime folder. The lock is the holder's for as long as it keeps
// the OutputLock; the kernel lets it go when the holder ends, a crash
// included. Lock files stay where they are: removing one while a run holds it
// would let a second writer lock a new file of the same name.
//
// The descriptor is close-on-exec, so no worker the run starts holds the lock
// in its place. Failures: "inventory: PATH: the system's text".

#include <optional>
#include <string>

#include "plim/result.h"
#include "plim/unique_fd.h"

namespace brisol {

struct OutputLock {
  plim::UniqueFd file;  // the locked lock file; the lock goes with it
};

// The folder of the lock files, made (0700) when it is missing; refused when
// it is not a folder of this user's that no one else may write.
plim::Result<std::string> output_lock_folder();

// The lock file in `folder` for an output file.
std::string output_lock_path(const std::string& folder, const std::string& file);

// The lock of an output file, held; nothing when another holder has it.
plim::Result<std::optional<OutputLock>> hold_output(const std::string& file);

}  // namespace brisol
