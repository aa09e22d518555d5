#pragma once
// An inventory's output read back from its end, for a run whose writer was
// ended from outside: a sandboxed worker killed on a stop, or one that
// crashed, may leave the entry it was writing in part, and the run's count of
// files includes the file it had begun. Only the last entries are read.
//
// An entry's first line begins with its tips ("-" or base32); the lines that
// continue an indented record begin with a blank, or are the "}" that ends
// it. Failures are the system's text of a read.

#include <cstdint>
#include <string_view>

#include "plim/result.h"

namespace tarvo::inventory {

// Where the last whole entry of the first `size` bytes of `fd` ends: after
// the line feed of a compact entry, after the line "}" of an indented one;
// 0 when there is none.
plim::Result<std::uint64_t> whole_entries_end(int fd, std::uint64_t size, bool indent);

// Whether, going back from `end`, an entry of the file at `path` (a slash
// path) comes before the entry of `previous`, the file begun before it (or
// the start of the output when `previous` is empty).
plim::Result<bool> holds_entry_of(int fd, std::uint64_t end, std::string_view path,
                                  std::string_view previous);

}  // namespace tarvo::inventory
