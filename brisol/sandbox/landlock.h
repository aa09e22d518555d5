#pragma once
// The file-system fence: the kernel's Landlock rules, through its three
// system calls (the C library has no wrappers, and the kernel headers of this
// system stop at an older version of the rules, so the values are ours).
//
// Landlock confines the calling thread and the threads it starts afterwards;
// threads that already run stay outside, so callers confine a process while
// it has one thread. Nothing here can be undone.

#include <span>
#include <string>

#include "plim/result.h"

namespace brisol {

// The kernel's Landlock version, or the failure of asking (Landlock missing
// or turned off at boot).
plim::Result<int> landlock_abi();

// Confines the calling thread for good: everything the kernel's version can
// deny is denied (file access, TCP, abstract sockets and signals beyond the
// domain), but reading `path`: a folder may be listed and its files read, a
// file read. When `path` cannot be opened there is no rule at all, so the
// caller meets the same error inside as it would outside. The failure is the
// system's error text.
plim::Result<void> landlock_confine(const std::string& path);

// The same, reading each of `paths` that can be opened (a folder with what
// lies beneath it); a path that cannot be opened gets no rule.
plim::Result<void> landlock_confine(std::span<const std::string> paths);

}  // namespace brisol
