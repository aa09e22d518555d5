#pragma once
// One inventory run into one output file, in this process or, when the
// options ask for the sandbox, in a sandboxed worker process.
//
// `run_inventory` creates (or empties) the output file, its owner's alone
// (0600) when new, then walks and writes it on the calling thread; it
// answers nothing when the run ended, finished or stopped (the stopped flag
// of `progress` tells which), or "inventory: OUTPUT: the system's text". A
// run whose output is gone from its path by its end (removed, moved or
// replaced) has lost the inventory and fails: "inventory: OUTPUT was removed
// during the run, so the inventory was not kept". While another run of any
// process of this user writes the same file, it answers "inventory: one is
// already writing OUTPUT" and leaves the file alone (output_lock.h). The
// caller keeps its share of `progress` and takes the final Progress from it.
//
// `inventory_lines` is the same loop for a worker whose standard output is
// the output file already: it answers the bare system text of a failed
// write. Both hand video files to the media probe with a 10-second deadline.

#include <memory>
#include <string>

#include "plim/result.h"
#include "tarvo/inventory/file_entry.h"
#include "tarvo/inventory/records.h"
#include "tarvo/listing/pseudo_file_systems.h"

namespace brisol {

plim::Result<void> run_inventory(const std::string& folder, const std::string& output,
                                 const tarvo::inventory::Options& options,
                                 const std::shared_ptr<tarvo::inventory::SharedProgress>& progress);

plim::Result<void> inventory_lines(const std::string& folder, const std::string& output, int out,
                                   const tarvo::inventory::Options& options,
                                   tarvo::inventory::SharedProgress& progress,
                                   tarvo::PseudoFileSystems pseudo = {});

// The record's "ffmpeg" value from the real media library.
nlohmann::json media_probe_record(const std::string& path);

}  // namespace brisol
