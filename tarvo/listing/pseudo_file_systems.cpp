#include "tarvo/listing/pseudo_file_systems.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <array>
#include <charconv>

#include "tarvo/listing/whole_file.h"

namespace tarvo {
namespace {

// statfs type numbers of the kernel's pseudo file systems. Some have no
// name in the system headers.
constexpr std::array<std::uint64_t, 22> pseudo_types = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC,           DEVPTS_SUPER_MAGIC,   CGROUP_SUPER_MAGIC,   CGROUP2_SUPER_MAGIC,
    SECURITYFS_MAGIC, DEBUGFS_MAGIC,         TRACEFS_MAGIC,        PSTOREFS_MAGIC,       EFIVARFS_MAGIC,
    BPF_FS_MAGIC,     BINFMTFS_MAGIC,        SELINUX_MAGIC,        SMACK_MAGIC,          AAFS_MAGIC,
    NSFS_MAGIC,       USBDEVICE_SUPER_MAGIC, OPENPROM_SUPER_MAGIC, RDTGROUP_SUPER_MAGIC,
    0x62656570,  // configfs
    0x65735543,  // fusectl
    0x19800202,  // mqueue
};

bool is_pseudo_type(std::uint64_t type) {
  for (const std::uint64_t t : pseudo_types) {
    if (t == type) return true;
  }
  return false;
}

std::string_view next_field(std::string_view& line) {
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  const std::size_t end = line.find(' ');
  const std::string_view field = line.substr(0, end);
  line.remove_prefix(end == std::string_view::npos ? line.size() : end);
  return field;
}

}  // namespace

std::string_view mount_type(std::string_view mount_table, std::uint64_t mount_id) {
  while (!mount_table.empty()) {
    const std::size_t end = mount_table.find('\n');
    std::string_view line = mount_table.substr(0, end);
    mount_table.remove_prefix(end == std::string_view::npos ? mount_table.size() : end + 1);
    // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw": the
    // type follows the lone "-" that ends the optional fields.
    const std::string_view id_text = next_field(line);
    std::uint64_t id = 0;
    const auto [ptr, error] = std::from_chars(id_text.data(), id_text.data() + id_text.size(), id);
    if (error != std::errc() || ptr != id_text.data() + id_text.size() || id != mount_id) continue;
    for (std::string_view field = next_field(line); !field.empty(); field = next_field(line)) {
      if (field == "-") return next_field(line);
    }
    return "";
  }
  return "";
}

std::string read_mount_table() {
  auto table = file_read("/proc/self/mountinfo");
  return table ? std::move(*table) : std::string();
}

bool PseudoFileSystems::holds(int folder_descriptor) {
  struct statfs fs {};
  if (::fstatfs(folder_descriptor, &fs) != 0) return false;
  const auto type = static_cast<std::uint64_t>(fs.f_type);
  if (is_pseudo_type(type)) return true;
  if (type != TMPFS_MAGIC) return false;
  struct statx st {};
  if (::statx(folder_descriptor, "", AT_EMPTY_PATH, STATX_MNT_ID, &st) != 0 ||
      (st.stx_mask & STATX_MNT_ID) == 0) {
    return false;
  }
  if (auto known = by_mount_.find(st.stx_mnt_id); known != by_mount_.end()) return known->second;
  if (!mount_table_) mount_table_ = read_mount_table();
  const bool pseudo = mount_type(*mount_table_, st.stx_mnt_id) == "devtmpfs";
  by_mount_.emplace(st.stx_mnt_id, pseudo);
  return pseudo;
}

}  // namespace tarvo
