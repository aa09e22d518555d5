#include "brisol/sandbox/landlock.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "plim/os_error.h"
#include "plim/unique_fd.h"

namespace brisol {

namespace {

// The kernel's interface, as its documentation gives it.
constexpr unsigned create_ruleset_version = 1u << 0;
constexpr int rule_path_beneath = 1;

namespace fs {
constexpr std::uint64_t read_file = 1ull << 2;
constexpr std::uint64_t read_dir = 1ull << 3;
constexpr std::uint64_t make_sym = 1ull << 12;
constexpr std::uint64_t refer = 1ull << 13;     // version 2
constexpr std::uint64_t truncate = 1ull << 14;  // version 3
constexpr std::uint64_t ioctl_dev = 1ull << 15; // version 5
}  // namespace fs
namespace net {
constexpr std::uint64_t bind_tcp = 1ull << 0;     // version 4
constexpr std::uint64_t connect_tcp = 1ull << 1;  // version 4
}  // namespace net
namespace scope {
constexpr std::uint64_t abstract_unix_socket = 1ull << 0;  // version 6
constexpr std::uint64_t signal = 1ull << 1;                // version 6
}  // namespace scope

struct RulesetAttributes {
  std::uint64_t handled_access_fs = 0;
  std::uint64_t handled_access_net = 0;
  std::uint64_t scoped = 0;
};

struct [[gnu::packed]] PathBeneath {
  std::uint64_t allowed_access = 0;
  std::int32_t parent_fd = -1;
};

long create_ruleset(const RulesetAttributes* attributes, std::size_t size, unsigned flags) {
  return ::syscall(SYS_landlock_create_ruleset, attributes, size, flags);
}

// Every file right the kernel's version knows: the thirteen of the first
// version (bits 0 to 12, up to make_sym), then one more right in versions 2, 3 and 5.
std::uint64_t file_rights(int abi) {
  std::uint64_t rights = (fs::make_sym << 1) - 1;
  if (abi >= 2) rights |= fs::refer;
  if (abi >= 3) rights |= fs::truncate;
  if (abi >= 5) rights |= fs::ioctl_dev;
  return rights;
}

}  // namespace

plim::Result<int> landlock_abi() {
  const long abi = create_ruleset(nullptr, 0, create_ruleset_version);
  if (abi < 0) return plim::failure(plim::last_os_error_text());
  return static_cast<int>(abi);
}

plim::Result<void> landlock_confine(const std::string& path) { return landlock_confine(std::span(&path, 1)); }

plim::Result<void> landlock_confine(std::span<const std::string> paths) {
  const auto abi = landlock_abi();
  if (!abi) return plim::failure(abi.error());

  RulesetAttributes attributes;
  attributes.handled_access_fs = file_rights(*abi);
  if (*abi >= 4) attributes.handled_access_net = net::bind_tcp | net::connect_tcp;
  if (*abi >= 6) attributes.scoped = scope::abstract_unix_socket | scope::signal;
  // The kernel reads the members it knows and wants the rest zero.
  const plim::UniqueFd ruleset(static_cast<int>(create_ruleset(&attributes, sizeof attributes, 0)));
  if (!ruleset) return plim::failure(plim::last_os_error_text());

  for (const std::string& path : paths) {
    const plim::UniqueFd target(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (!target) continue;
    struct stat st{};
    if (::fstat(target.get(), &st) != 0) return plim::failure(plim::last_os_error_text());
    PathBeneath rule;
    rule.allowed_access = S_ISDIR(st.st_mode) ? (fs::read_file | fs::read_dir) : fs::read_file;
    rule.parent_fd = target.get();
    if (::syscall(SYS_landlock_add_rule, ruleset.get(), rule_path_beneath, &rule, 0) != 0) {
      return plim::failure(plim::last_os_error_text());
    }
  }
  if (::syscall(SYS_landlock_restrict_self, ruleset.get(), 0) != 0) {
    return plim::failure(plim::last_os_error_text());
  }
  return {};
}

}  // namespace brisol
