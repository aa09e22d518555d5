#pragma once
// One writer for an inventory output across every process of the program.
//
// Each window is a process of its own, and so is every command-line
// inventory, while Inventories keeps apart only the runs of one process.
// Every run therefore holds an advisory lock (flock) on a lock file named
// for its output file, taken after the output is open and before it is
// emptied, so that a run refused for the lock leaves the file as it was.
//
// The output is known by what it is, its device and inode, not by the text
// of its path: every way of reaching one file (another spelling, a link to
// it, a hard link, a bind mount of its folder) is the same output. The lock
// files live in a folder of the user's own that no other user can make
// first (output_lock_folder). The kernel lets a lock go when its holder
// ends, a crash included, so no refusal outlives its run; a holder that
// lets go removes its lock file, and a holder checks that the file it locked
// is still the one of that name, so that removing never lets two hold.
//
// The descriptor is close-on-exec, so no worker the run starts holds the
// lock in its place. Failures: "inventory: PATH: the system's text". One
// thread uses one OutputLock.

#include <cstdint>
#include <optional>
#include <string>

#include "plim/result.h"
#include "plim/unique_fd.h"

namespace brisol {

class OutputLock {
 public:
  OutputLock(plim::UniqueFd file, std::string path) : file_(std::move(file)), path_(std::move(path)) {}
  OutputLock(OutputLock&& other) noexcept = default;
  OutputLock& operator=(OutputLock&& other) noexcept;
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;
  // Removes the lock file while still holding it, then lets the lock go.
  ~OutputLock() { release(); }

 private:
  void release();
  plim::UniqueFd file_;
  std::string path_;
};

// The refusal of a run whose output another run is writing, the output as
// the caller gave it.
std::string already_writing(const std::string& output);

// The folder of the lock files: "vamu" in the user's runtime folder
// ($XDG_RUNTIME_DIR, else /run/user/UID), each taken only when it is a folder
// of this user's that no one else may write; else "vamu" in the user's cache
// folder ($XDG_CACHE_HOME, else ~/.cache), made when missing. The runtime
// folder comes first so that a session without XDG_RUNTIME_DIR (su, ssh,
// cron) finds the same locks as the desktop's while the user is logged in.
// "vamu" itself is made (0700) when missing and refused when it is not a
// folder of this user's alone.
plim::Result<std::string> output_lock_folder();

// The lock file in `folder` for the output file of that device and inode.
std::string output_lock_path(const std::string& folder, std::uint64_t device, std::uint64_t inode);

// The lock of the output file of that device and inode (the output being
// open, so that the inode stays its own), held; nothing when another holder
// has it.
plim::Result<std::optional<OutputLock>> hold_output(const std::string& folder, std::uint64_t device,
                                                    std::uint64_t inode);

}  // namespace brisol
