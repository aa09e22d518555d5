#pragma once
// One thread that lasts as long as the process, for starting children that
// are to be killed with it: the kernel's parent-death signal follows the
// thread that started a child, not its process, so a child started from a
// pool thread that later ends would die with that thread.
//
// Threads: any thread may call it; the work runs on the lasting thread, one
// at a time, and the caller waits for it. The work must not call it again.

#include <functional>

namespace brisol {

void run_on_lasting_thread(const std::function<void()>& work);

}  // namespace brisol
