#pragma once
// The walk-and-write loop of an inventory: one entry for every walked item
// that is neither a folder nor the output file, in the walk's order, each
// written to the sink with one complete write as soon as it is made:
//
//   tips SP "slash path" SP size SP record LF
//
// The output file is known by its path (same_path) and, when the sink is a
// regular file, by its identity, so that another spelling of its path or a
// hard link to it is never read while it is being written.
//
// Answers nothing when the walk ended or was stopped, or the system's text
// of the write that failed with where it stopped; the output keeps the whole
// entries before it and nothing of the one that failed (entry_writer.h). A
// stop during a file's digests writes no entry for it and takes it out of
// the count again, so that `files` counts the file entries written. A walk
// that cannot read the mount table itself is given `pseudo` with it.

#include <string>

#include "plim/result.h"
#include "tarvo/inventory/file_entry.h"
#include "tarvo/inventory/records.h"
#include "tarvo/listing/pseudo_file_systems.h"

namespace tarvo::inventory {

plim::Result<void> write_inventory(const std::string& folder, const std::string& output, int sink,
                                   const Options& options, SharedProgress& progress,
                                   const ProbeFunction& probe, PseudoFileSystems pseudo = {});

// The entry of an item that is not a regular file (kind, and error when the
// detail is not empty), and of a file's record.
std::string other_entry(const WalkItem& item, bool indent);
std::string file_entry_text(std::string_view tips, const std::string& path, std::uint64_t size,
                            const nlohmann::json& record, bool indent);

}  // namespace tarvo::inventory
