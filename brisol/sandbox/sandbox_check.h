#pragma once
// The sandbox's self-check: enters the sandbox on a folder, then tries what a
// sandboxed worker does itself (must be allowed) and what it must never do
// (must be refused), one report line on standard output for each attempt:
//   "ok"|"NO" " " "allowed"|"refused" " " probe [": " detail] "\n"
// "ok" when the attempt came out as expected. It changes nothing it does not
// undo: a file it writes it deletes, memory it takes it frees.
//
// `sandbox_check` answers the exit code: 0 every probe as expected, 1 at
// least one "NO", 2 wrong arguments (the usage line on standard error), 3 the
// sandbox cannot be entered (its text on standard error). It confines the
// calling process for good, so only a process that ends afterwards calls it.

#include <string>
#include <string_view>
#include <vector>

namespace brisol {

struct ProbeOutcome {
  bool refused = false;
  std::string detail;  // what was obtained when allowed, the reason when refused
};

// The report line of one probe, without writing it.
std::string probe_line(bool expect_allowed, std::string_view probe, const ProbeOutcome& outcome);

// Writes the report line in one print and counts a miss.
void check_report(unsigned& misses, bool expect_allowed, std::string_view probe, const ProbeOutcome& outcome);

// `arguments`: those after "--sandbox-check": the folder and a file outside it.
int sandbox_check(const std::vector<std::string>& arguments);

}  // namespace brisol
