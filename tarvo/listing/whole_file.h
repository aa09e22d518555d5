#pragma once
// Whole-file reads and writes for the disk commands.
//
// Reads refuse FIFOs, sockets and devices before opening them for reading (a
// FIFO would hold the reading thread for ever) and a folder with the system's
// "Is a directory". Writes never wait on a FIFO without a reader: its open
// fails at once. Nothing is retried and nothing is undone: a write that fails
// halfway leaves the file as far as it got.
//
// Failures are the system's text with " (os error N)", our own refusals start
// with "disk: ", and neither carries the path. Each call stands alone.

#include <string>
#include <string_view>

#include "plim/result.h"

namespace tarvo {

inline constexpr const char* short_write_text = "failed to write whole buffer";

// Every byte up to the file's end.
plim::Result<std::string> file_read(const std::string& path);

// Creates the file or empties an existing one, then writes every byte.
plim::Result<void> file_write(const std::string& path, std::string_view bytes);

// Adds the bytes at the file's end, creating it when absent.
plim::Result<void> file_append(const std::string& path, std::string_view bytes);

// Copies a regular file over the destination, which is created or replaced
// and takes the source's modified time. A copy onto the source itself is
// refused: it would empty the source.
plim::Result<void> file_copy(const std::string& source, const std::string& destination);

}  // namespace tarvo
