#pragma once
// The processes of the machine as /proc shows them: for the tests that end
// the program from outside or wait for one window's process to end.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/core/e2e/harness.h"

namespace e2e {

struct Process {
  pid_t pid = 0;
  pid_t parent = 0;
  char state = '?';
  std::string name;  // the program's file name (the kernel's own name stops at 15 bytes)
};

std::optional<Process> process(pid_t pid);
std::vector<Process> every_process();

// Gone, or ended and waiting for a parent to reap it.
bool ended(pid_t pid);

// The window processes of this desktop, oldest first: the program's
// executable, run with this desktop's home.
std::vector<pid_t> programs_of(const Desktop& desktop);

// The first of them, or 0.
pid_t program_of(const Desktop& desktop);

}  // namespace e2e
