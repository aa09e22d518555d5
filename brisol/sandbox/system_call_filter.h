#pragma once
// The system-call fence, loaded through libseccomp: the calls a confined
// worker never needs and that would let it reach past its own process. Every
// other call is allowed; the file system is the other fence's (landlock.h).
//
// Refused with EPERM: new processes (fork, vfork, exec, clone without
// CLONE_THREAD), sockets, tracing and other processes' memory, signals to
// any process but this one, mounts and namespaces, io_uring, bpf, perf,
// userfaultfd, the kernel keyring, file handles, modules, kexec, reboot,
// swap, accounting, turning core dumps back on and faking terminal input.
// clone3 answers ENOSYS, so that the C library falls back to clone, whose
// flags the filter can see. A call made as another architecture ends the
// process.
//
// The filter holds for the calling thread and every thread it starts; it
// needs no_new_privs (or the admin capability) and cannot be undone.

#include "plim/result.h"

namespace brisol {

// The failure is the system's error text.
plim::Result<void> filter_system_calls();

}  // namespace brisol
