#pragma once
// The parent's side of an inventory run in a sandboxed copy of this program:
// starts the child, hands it the request line, follows its standard error,
// ends it on stop, and turns its exit into the run's answer. What the request
// and the progress lines hold is the caller's (`take_progress`).
//
// Threads: runs on the caller's thread, which reads the child's standard
// error; a watchdog thread beside it looks at `stopped` every 20 ms and kills
// the child once it is set, until the child has ended (not merely until its
// standard error has: a child may close it and go on). Both are gone when
// this returns.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "brisol/sandbox/child_reports.h"
#include "plim/result.h"
#include "plim/unique_fd.h"

namespace brisol {

struct SandboxedRun {
  std::string request_line;                 // the request as one line of JSON, without a line feed
  const std::atomic<bool>* stopped = nullptr;
  ProgressTaker take_progress;              // stores one progress line; true when it was one
  std::function<std::string()> reading_path;  // the path last reported, for the failure text
};

// Marks this process as the one executable whose "--inventory-sandbox" mode
// is the sandboxed child; its start calls this once. A process that was not
// marked (a test program that links the core) starts no copy of itself.
void this_program_runs_the_sandboxed_child();

// The argument that starts the sandboxed child.
inline constexpr const char* sandbox_child_argument = "--inventory-sandbox";

// Runs the child over the opened output file (taken and closed here). A
// child that ends with 0, or any run that was stopped, is a success; else
// "inventory: the sandbox process ended without finishing", the path being
// read, the exit code and the child's last lines. Failures of this side read
// "inventory: the sandbox process: " and the error. `program` is the
// executable to start; by default this one, when it is marked as above.
plim::Result<void> run_sandboxed_child(const SandboxedRun& run, plim::UniqueFd output,
                                       const std::string& program = {});

// "exit code: " and the code in decimal, or in hexadecimal after "0x" when
// its highest bit is set (the child ended by a signal).
std::string exit_code_text(std::uint32_t code);

// Writes all of `bytes`; a reader that is gone fails with EPIPE instead of
// ending this process with SIGPIPE.
plim::Result<void> write_all_no_sigpipe(int fd, std::string_view bytes);

}  // namespace brisol
