#pragma once
// The writer of an inventory's entries into its output: each entry with one
// complete write, and only whole entries kept. An entry spans several lines
// when records are indented, so a write that fails part way (a full disk, a
// file size limit) cuts the file back to the end of the entry before it,
// where a reader finds the last whole entry and nothing after it.
//
// A sink that is no regular file (a device, a FIFO) is written the same way
// and cannot be cut back. One thread uses one EntryWriter.

#include <cstdint>
#include <string_view>

#include "plim/result.h"

namespace tarvo::inventory {

class EntryWriter {
 public:
  explicit EntryWriter(int sink);

  // Writes `entry`, the entry of the item at `path`. A failed write answers
  // the system's text, ", at the entry of PATH" and, for a regular file,
  // "; the file keeps the N whole entries before it" (or why it could not be
  // cut back to them).
  plim::Result<void> write(std::string_view entry, std::string_view path);

  std::uint64_t entries() const { return entries_; }

 private:
  int sink_;
  bool regular_ = false;
  std::uint64_t kept_ = 0;  // where the whole entries end
  std::uint64_t entries_ = 0;
};

}  // namespace tarvo::inventory
