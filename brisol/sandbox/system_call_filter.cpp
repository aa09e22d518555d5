#include "brisol/sandbox/system_call_filter.h"

#include <sys/ioctl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "plim/os_error.h"

namespace brisol {

namespace {

struct FilterFree {
  void operator()(void* filter) const { seccomp_release(filter); }
};
using Filter = std::unique_ptr<void, FilterFree>;

// Calls refused outright.
constexpr std::array refused_calls = {
    "fork", "vfork", "execve", "execveat",
    "socket", "socketpair",
    "ptrace", "process_vm_readv", "process_vm_writev", "process_madvise", "kcmp",
    "pidfd_open", "pidfd_getfd", "pidfd_send_signal",
    "mount", "umount2", "fsopen", "fsconfig", "fsmount", "fspick", "move_mount", "open_tree",
    "mount_setattr", "unshare", "setns", "chroot", "pivot_root",
    "io_uring_setup", "io_uring_enter", "io_uring_register",
    "bpf", "perf_event_open", "userfaultfd",
    "keyctl", "add_key", "request_key",
    "open_by_handle_at", "name_to_handle_at",
    "init_module", "finit_module", "delete_module", "kexec_load", "kexec_file_load",
    "reboot", "swapon", "swapoff", "acct",
};

// Signals that name their target process in the first argument: allowed to
// this process alone.
constexpr std::array signal_calls = {"kill", "tkill", "tgkill", "rt_sigqueueinfo", "rt_tgsigqueueinfo"};

// libseccomp answers a negative errno.
std::string error_text(int code) { return plim::os_error_text(code < 0 ? -code : code); }

int call_number(const char* name) { return seccomp_syscall_resolve_name(name); }

}  // namespace

plim::Result<void> filter_system_calls() {
  const Filter filter(seccomp_init(SCMP_ACT_ALLOW));
  if (!filter) return plim::failure(plim::os_error_text(ENOMEM));
  // Load errors as the kernel gave them; no_new_privs is set by the caller.
  for (const auto& [attribute, value] :
       std::array{std::pair{SCMP_FLTATR_API_SYSRAWRC, 1u}, std::pair{SCMP_FLTATR_CTL_NNP, 0u},
                  std::pair{SCMP_FLTATR_CTL_TSYNC, 1u}, std::pair{SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS}}) {
    if (const int rc = seccomp_attr_set(filter.get(), attribute, value); rc != 0) {
      return plim::failure(error_text(rc));
    }
  }

  const std::uint32_t refuse = SCMP_ACT_ERRNO(EPERM);
  auto add = [&](int number, std::uint32_t action, unsigned count, const scmp_arg_cmp* conditions) -> int {
    if (number == __NR_SCMP_ERROR) return 0;  // a call this system does not have
    return seccomp_rule_add_array(filter.get(), action, number, count, conditions);
  };

  for (const char* name : refused_calls) {
    if (const int rc = add(call_number(name), refuse, 0, nullptr); rc != 0) return plim::failure(error_text(rc));
  }

  // One process: clone may start threads only.
  const scmp_arg_cmp not_a_thread = SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0);
  if (const int rc = add(call_number("clone"), refuse, 1, &not_a_thread); rc != 0) {
    return plim::failure(error_text(rc));
  }
  if (const int rc = add(call_number("clone3"), SCMP_ACT_ERRNO(ENOSYS), 0, nullptr); rc != 0) {
    return plim::failure(error_text(rc));
  }

  const auto self = static_cast<scmp_datum_t>(::getpid());
  const scmp_arg_cmp other_process = SCMP_A0(SCMP_CMP_NE, self);
  for (const char* name : signal_calls) {
    if (const int rc = add(call_number(name), refuse, 1, &other_process); rc != 0) {
      return plim::failure(error_text(rc));
    }
  }

  const scmp_arg_cmp set_dumpable = SCMP_A0(SCMP_CMP_EQ, PR_SET_DUMPABLE);
  if (const int rc = add(call_number("prctl"), refuse, 1, &set_dumpable); rc != 0) {
    return plim::failure(error_text(rc));
  }
  const scmp_arg_cmp fake_input = SCMP_A1(SCMP_CMP_EQ, TIOCSTI);
  if (const int rc = add(call_number("ioctl"), refuse, 1, &fake_input); rc != 0) {
    return plim::failure(error_text(rc));
  }

  if (const int rc = seccomp_load(filter.get()); rc != 0) return plim::failure(error_text(rc));
  return {};
}

}  // namespace brisol
