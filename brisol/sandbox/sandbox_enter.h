#pragma once
// The sandbox a worker process raises around itself before it opens anything
// of the folder it works on. It is one-way: nothing restores the process.
//
// The steps, in order; the first that fails ends the call with
// "sandbox: " + step + ": " + the error, and leaves the steps before it in
// force (callers then end the process with exit code 3):
//   threads       the process must run one thread, because the file-system
//                 fence holds only for the thread that raises it and the
//                 threads it starts later
//   error mode    not dumpable, core size 0: a crash leaves no report behind
//   limits        1 GiB of data (soft and hard), processor time when the
//                 fence asks for it, and killed with its parent
//   no_new_privs  nothing it could start would gain privileges
//   landlock      the file-system fence: `folder` (or the fence's paths) may
//                 be read, nothing else (see landlock.h)
//   seccomp       the system-call fence (see system_call_filter.h)
//   capabilities  every capability dropped, which matters under root
//
// Call it on the main thread while no other thread runs.

#include <cstdint>
#include <string>
#include <vector>

#include "plim/result.h"

namespace brisol {

// The memory a sandboxed process may hold.
constexpr std::uint64_t sandbox_memory_limit = 1ull << 30;

// What one worker's fence lets through.
struct SandboxFence {
  std::vector<std::string> readable;          // read-only, with what lies beneath
  std::uint64_t memory_bytes = sandbox_memory_limit;
  std::uint64_t processor_seconds = 0;         // the hard limit on processor time; 0: none
};

// The inventory's fence: its folder read, nothing else.
plim::Result<void> sandbox_enter(const std::string& folder);
plim::Result<void> sandbox_enter(const SandboxFence& fence);

// How many threads the calling process runs, from the kernel's list.
plim::Result<int> process_threads();

}  // namespace brisol
