#pragma once
// The inventory's run in the sandboxed child: its request line and progress
// lines over the parent's side of the child (sandboxed_run.h). `run_sandboxed`
// (brisol/inventory/run_sandboxed.h) is this with the running program.
//
// A child that did not finish (killed on a stop, or crashed) may end in the
// middle of an entry, and the count it reported includes the file it had
// begun: this side then cuts the output back to its whole entries and, after
// a stop, counts that file only when its entry is there (output_tail.h).

#include <memory>
#include <string>

#include "plim/result.h"
#include "plim/unique_fd.h"
#include "tarvo/inventory/records.h"

namespace brisol {

// `program`: the executable whose "--inventory-sandbox" mode runs the child;
// empty for this program.
plim::Result<void> run_sandboxed_program(const std::string& program, const std::string& folder,
                                         const std::string& output, const tarvo::inventory::Options& options,
                                         plim::UniqueFd file,
                                         const std::shared_ptr<tarvo::inventory::SharedProgress>& progress);

}  // namespace brisol
