#pragma once
// Pseudo file systems (proc, sysfs, devtmpfs, devpts, cgroup and their kin)
// hold no pictures and thousands of volatile folders, so the folder search
// neither enters nor reports them. They are known by the file system type of
// the open folder; devtmpfs shares its type number with tmpfs, which holds
// real files, and is told apart by the mount's type name.
//
// One `PseudoFileSystems` serves one search on one thread; it reads the mount
// table at most once, at the first tmpfs folder, unless it was given one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarvo {

class PseudoFileSystems {
 public:
  PseudoFileSystems() = default;
  // With the mount table read beforehand, for a walk fenced in where it may
  // not read the table itself (the sandboxed inventory).
  explicit PseudoFileSystems(std::string mount_table) : mount_table_(std::move(mount_table)) {}

  // The open folder lies on a pseudo file system. A folder whose file system
  // cannot be asked counts as an ordinary one.
  bool holds(int folder_descriptor);

 private:
  std::optional<std::string> mount_table_;
  std::unordered_map<std::uint64_t, bool> by_mount_;
};

// This process's mount table (/proc/self/mountinfo); empty when it cannot
// be read.
std::string read_mount_table();

// The file system type of mount `mount_id` in a mount table in the form of
// /proc/self/mountinfo, or "" when the table has no such line.
std::string_view mount_type(std::string_view mount_table, std::uint64_t mount_id);

}  // namespace tarvo
