#pragma once
// The whole-file digests of one open file: SHA-1, SHA-256 and BLAKE3, as
// the options ask, fed from one read of the file into the run's buffer.
//
// The file is read from its start to its end in pieces of the buffer's
// length. With two digests or more on, each piece of 64 KiB or more is
// digested by all of them at once: one digest on the calling thread, each
// other on a thread of its own that lives as long as the file's reading
// (starting a thread costs more than digesting a piece, so none is started
// for each piece). Every digest has finished a piece before the next read.
//
// The progress's `read` and `bytes` grow by each piece, the reporter is
// called after each, and its stopped flag is looked at before every read; a
// stop answers the digests of what was read. Failures: the system's text of
// a seek or read, "the file was {} bytes when opened and {} when read", or
// "failed to spawn thread: ..." when the system starts no digest thread.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>

#include "plim/result.h"
#include "tarvo/inventory/records.h"

namespace tarvo::inventory {

// The record's "hash" value: "blake3" and "sha256" in base32, "sha1" in
// lower-case hexadecimal, for the digests that are on.
plim::Result<nlohmann::json> whole_file_digests(int fd, std::uint64_t size, SharedProgress& progress,
                                                const Options& options, std::span<std::uint8_t> buffer);

}  // namespace tarvo::inventory
