#pragma once
// Processes as the kernel lists them under proc/: the memory one holds and
// the web view's helper processes among our descendants.
//
// `root` is the folder that holds proc/ ("" or "/" for this machine). Nothing
// fails: a process that ended or will not say counts as 0 bytes or is left
// out. Any thread may call these. A read of another process's files can wait
// on that process's memory lock, so callers that must answer in time bound
// the wait themselves.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisol {

// The bytes a process holds for itself: its private resident pages, else its
// whole resident set, else 0.
std::uint64_t process_memory(const std::string& root, std::uint32_t pid);

// The bytes of a process's resident set, from its statm, which the kernel
// answers from counters: a process busy with its memory holds no reader up,
// as it can the smaps readers. None when the process ended or will not say.
std::optional<std::uint64_t> resident_memory(const std::string& root, std::uint32_t pid);

struct WebViewProcess {
  std::string kind;  // "renderer", "utility", "gpu"
  std::uint32_t pid = 0;
};

// The kind of a web-view helper by its program name; none for other programs.
std::optional<std::string_view> webview_process_kind(std::string_view program);

// The web view's helpers among the descendants of `pid` (they run under a
// sandbox launcher, so they are grandchildren), by pid. A descendant that
// runs the same executable as `pid` is another window of the program: it and
// everything below it are left out.
std::vector<WebViewProcess> webview_processes(const std::string& root, std::uint32_t pid);

// The parent pid from a proc/PID/stat text; its name field may hold spaces
// and parentheses, so fields are counted after the last ')'.
std::optional<std::uint32_t> stat_parent(std::string_view stat);

// Field `index` (1-based, as the kernel's documentation counts) of a
// proc/PID/stat text, for index 3 and above.
std::optional<std::string_view> stat_field(std::string_view stat, int index);

}  // namespace brisol
