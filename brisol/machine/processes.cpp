#include "brisol/machine/processes.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <set>

#include "brisol/machine/proc_text.h"

namespace brisol {
namespace {

std::string proc_path(const std::string& root, std::uint32_t pid, std::string_view file) {
  std::string out = root == "/" ? std::string() : root;
  out.append("/proc/").append(std::to_string(pid)).append("/").append(file);
  return out;
}

struct Helper {
  std::string_view program;
  std::string_view kind;
};

constexpr Helper helpers[] = {
    {"WebKitWebProcess", "renderer"},
    {"WebKitNetworkProcess", "utility"},
    {"WebKitGPUProcess", "gpu"},
};

// Where a process's executable lies, as the kernel keeps it; "" when it will
// not say (the process ended, or is not ours to look at). A file replaced
// since the process started still names its path.
std::string executable_of(const std::string& root, std::uint32_t pid) {
  const std::string exe = proc_path(root, pid, "exe");
  char target[4096];
  const ssize_t length = ::readlink(exe.c_str(), target, sizeof target);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return {};
  std::string_view path(target, static_cast<std::size_t>(length));
  if (path.ends_with(" (deleted)")) path.remove_suffix(10);
  return std::string(path);
}

// The program's name: where its executable lies, else the first word of its
// command line, else its short name (which the kernel cuts at 15 bytes).
std::optional<std::string_view> kind_of(const std::string& root, std::uint32_t pid) {
  const std::string path = executable_of(root, pid);
  if (!path.empty()) {
    if (auto kind = webview_process_kind(last_name(path))) return kind;
  }
  if (auto command = read_small_file(proc_path(root, pid, "cmdline"), 64 * 1024)) {
    std::string_view first(command->c_str());
    if (!first.empty()) return webview_process_kind(last_name(first));
  }
  if (auto comm = read_small_file(proc_path(root, pid, "comm"))) {
    std::string_view name = *comm;
    if (name.ends_with('\n')) name.remove_suffix(1);
    if (name.size() == 15) {
      for (const Helper& helper : helpers) {
        if (helper.program.substr(0, 15) == name) return helper.kind;
      }
    }
    return webview_process_kind(name);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> pid_of(std::string_view name) {
  std::uint32_t pid = 0;
  auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || end != name.data() + name.size() || pid == 0) return std::nullopt;
  return pid;
}

}  // namespace

std::optional<std::string_view> stat_field(std::string_view stat, int index) {
  const std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos || index < 3) return std::nullopt;
  std::string_view rest = stat.substr(close + 1);
  for (int field = 3;; ++field) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    const std::size_t end = std::min(rest.find_first_of(" \n"), rest.size());
    if (field == index) return rest.substr(0, end);
    rest.remove_prefix(end);
  }
}

std::optional<std::uint32_t> stat_parent(std::string_view stat) {
  auto field = stat_field(stat, 4);
  if (!field) return std::nullopt;
  std::uint32_t parent = 0;
  auto [end, error] = std::from_chars(field->data(), field->data() + field->size(), parent);
  if (error != std::errc() || end != field->data() + field->size()) return std::nullopt;
  return parent;
}

std::uint64_t process_memory(const std::string& root, std::uint32_t pid) {
  if (auto rollup = read_small_file(proc_path(root, pid, "smaps_rollup"))) {
    auto clean = listed_bytes(*rollup, "Private_Clean");
    auto dirty = listed_bytes(*rollup, "Private_Dirty");
    if (clean && dirty && *clean + *dirty != 0) return *clean + *dirty;
  }
  if (auto status = read_small_file(proc_path(root, pid, "status"))) {
    return listed_bytes(*status, "VmRSS").value_or(0);
  }
  return 0;
}

std::optional<std::uint64_t> resident_memory(const std::string& root, std::uint32_t pid) {
  auto statm = read_small_file(proc_path(root, pid, "statm"), 4096);
  if (!statm) return std::nullopt;
  // Pages: the whole size, then the resident ones.
  std::string_view text = *statm;
  const std::size_t gap = text.find(' ');
  if (gap == std::string_view::npos) return std::nullopt;
  text.remove_prefix(gap + 1);
  std::uint64_t pages = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pages);
  const bool whole = end == text.data() + text.size() || *end == ' ' || *end == '\n';
  if (error != std::errc() || end == text.data() || !whole) return std::nullopt;
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0 || pages > UINT64_MAX / static_cast<std::uint64_t>(page)) return std::nullopt;
  return pages * static_cast<std::uint64_t>(page);
}

std::optional<std::string_view> webview_process_kind(std::string_view program) {
  for (const Helper& helper : helpers) {
    if (helper.program == program) return helper.kind;
  }
  return std::nullopt;
}

std::vector<WebViewProcess> webview_processes(const std::string& root, std::uint32_t pid) {
  std::string folder = root == "/" ? std::string() : root;
  folder.append("/proc");
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) return {};
  std::multimap<std::uint32_t, std::uint32_t> children;  // parent -> child
  while (const dirent* entry = ::readdir(listing.get())) {
    auto child = pid_of(entry->d_name);
    if (!child) continue;
    auto stat = read_small_file(proc_path(root, *child, "stat"));
    if (!stat) continue;  // it ended while we looked
    if (auto parent = stat_parent(*stat)) children.emplace(*parent, *child);
  }
  // A window this one opened is a copy of the program with a web view of its
  // own: its helpers are its own, so the walk stops there. The executable is
  // the test because the kernel keeps it and no program can rename it; the
  // command line and the short name are what a process says of itself.
  const std::string own = executable_of(root, pid);
  const auto another_copy = [&](std::uint32_t child) {
    return !own.empty() && executable_of(root, child) == own;
  };
  std::set<std::uint32_t> descendants;  // ordered by pid
  std::vector<std::uint32_t> waiting{pid};
  while (!waiting.empty()) {
    const std::uint32_t parent = waiting.back();
    waiting.pop_back();
    auto [first, last] = children.equal_range(parent);
    for (auto it = first; it != last; ++it) {
      const std::uint32_t child = it->second;
      if (child == pid || descendants.contains(child) || another_copy(child)) continue;
      descendants.insert(child);
      waiting.push_back(child);
    }
  }
  std::vector<WebViewProcess> out;
  for (std::uint32_t descendant : descendants) {
    if (auto kind = kind_of(root, descendant)) out.push_back({std::string(*kind), descendant});
  }
  return out;
}

}  // namespace brisol
