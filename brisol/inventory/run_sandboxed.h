#pragma once
// The parent's side of a sandboxed run: starts a worker copy of the program
// that walks the folder and writes the already opened output file, follows
// its progress into `progress`, ends it on a stop, and turns its exit into
// the run's answer. `file` is owned from here on and closed on every path.

#include <memory>
#include <string>

#include "plim/result.h"
#include "plim/unique_fd.h"
#include "tarvo/inventory/records.h"

namespace brisol {

plim::Result<void> run_sandboxed(const std::string& folder, const std::string& output,
                                 const tarvo::inventory::Options& options, plim::UniqueFd file,
                                 const std::shared_ptr<tarvo::inventory::SharedProgress>& progress);

}  // namespace brisol
