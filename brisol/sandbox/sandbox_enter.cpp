/*
 * Shuts the calling process in step by step, returning at the first step that fails with that
 * step's name in the error. The thread count is taken first, while /proc is still readable and
 * nothing has changed yet. no_new_privs has to precede the two fences, since Linux demands it of
 * an unprivileged process before Landlock or a system-call filter is accepted. Capabilities go
 * last, so the filter loaded just before must still let capset through.
 */
#include "brisol/sandbox/sandbox_enter.h"

#include <dirent.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <fmt/format.h>

#include "brisol/sandbox/landlock.h"
#include "brisol/sandbox/system_call_filter.h"
#include "plim/os_error.h"

namespace brisol {

namespace {

plim::Result<void> step_failed(const char* step, const std::string& error) {
  return plim::failure(fmt::format("sandbox: {}: {}", step, error));
}

struct DirClose {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Soft and hard limit end up equal: asking for 1 GiB under a hard limit of 512 MiB sets both to
// 512 MiB, and a lower soft limit is raised to match.
plim::Result<void> set_limit(int resource, rlim_t value) {
  rlimit current{};
  if (::getrlimit(resource, &current) != 0) return plim::failure(plim::last_os_error_text());
  // A hard limit already below ours stays: lowering is all that is wanted.
  const rlim_t hard = current.rlim_max == RLIM_INFINITY ? value : std::min(current.rlim_max, value);
  const rlimit wanted{hard, hard};
  if (::setrlimit(resource, &wanted) != 0) return plim::failure(plim::last_os_error_text());
  return {};
}

}  // namespace

plim::Result<int> process_threads() {
  const std::unique_ptr<DIR, DirClose> tasks(::opendir("/proc/self/task"));
  if (!tasks) return plim::failure(plim::last_os_error_text());
  int count = 0;
  // readdir returns null both at the end and on an error; errno, cleared here, tells the two apart
  // after the loop.
  errno = 0;
  while (const dirent* entry = ::readdir(tasks.get())) {
    if (entry->d_name[0] != '.') ++count;
  }
  if (errno != 0) return plim::failure(plim::last_os_error_text());
  return count;
}

plim::Result<void> sandbox_enter(const std::string& folder) { return sandbox_enter(SandboxFence{{folder}}); }

plim::Result<void> sandbox_enter(const SandboxFence& fence) {
  const auto threads = process_threads();
  if (!threads) return step_failed("threads", threads.error());
  if (*threads != 1) {
    return step_failed("threads",
                       fmt::format("this process runs {} threads, and the fence would hold only one of them", *threads));
  }

  if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) return step_failed("error mode", plim::last_os_error_text());
  if (auto core = set_limit(RLIMIT_CORE, 0); !core) return step_failed("error mode", core.error());

  if (auto data = set_limit(RLIMIT_DATA, fence.memory_bytes); !data) return step_failed("limits", data.error());
  if (fence.processor_seconds > 0) {
    if (auto time = set_limit(RLIMIT_CPU, fence.processor_seconds); !time) return step_failed("limits", time.error());
  }
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0) return step_failed("limits", plim::last_os_error_text());

  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return step_failed("no_new_privs", plim::last_os_error_text());

  if (auto fenced = landlock_confine(fence.readable); !fenced) return step_failed("landlock", fenced.error());

  if (auto filtered = filter_system_calls(); !filtered) return step_failed("seccomp", filtered.error());

  // Pid 0 means the calling thread. Version 3 splits the capabilities over two 32-bit halves, and
  // zeros in both empty the effective, permitted and inheritable sets.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capset, &header, none) != 0) return step_failed("capabilities", plim::last_os_error_text());
  return {};
}

}  // namespace brisol
