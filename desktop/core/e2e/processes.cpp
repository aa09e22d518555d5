/*
 * Reads processes from /proc and narrows them to those that run for one test desktop. A single
 * reader turns a pid's stat and cmdline into a Process, the lister applies it to each numeric
 * directory name, and the desktop's search filters that list by executable, liveness and HOME.
 * Nothing is kept between calls, so a result can be out of date as soon as it returns.
 */
#include "desktop/core/e2e/processes.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace e2e {

std::optional<Process> process(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const auto open = stat.find('(');
  // The name may itself hold parentheses, so the last one closes it: "12 (a) b) S 1" gives the
  // name "a) b", state S and parent 1.
  const auto close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return std::nullopt;
  Process found{pid, 0, '?', stat.substr(open + 1, close - open - 1)};
  std::istringstream rest(stat.substr(close + 1));
  rest >> found.state >> found.parent;
  const std::string command = read_file("/proc/" + std::to_string(pid) + "/cmdline");
  // The first argument runs up to the first NUL. An empty cmdline, as a zombie has, leaves the
  // name from stat.
  if (!command.empty()) found.name = fs::path(command.substr(0, command.find('\0'))).filename().string();
  return found;
}

std::vector<Process> every_process() {
  std::vector<Process> all;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process can end between the listing and this read; it is then left out.
    if (auto found = process(std::stoi(name))) all.push_back(*found);
  }
  return all;
}

bool ended(pid_t pid) {
  const auto found = process(pid);
  return !found || found->state == 'Z' || found->state == 'X';
}

std::vector<pid_t> programs_of(const Desktop& desktop) {
  const std::string home = "HOME=" + desktop.home().string();
  std::vector<pid_t> found;
  std::error_code error;
  for (const Process& p : every_process()) {
    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(p.pid) + "/exe", error);
    if (error || exe != fs::path(VAMU_EXECUTABLE) || ended(p.pid)) continue;
    const std::string environment = read_file("/proc/" + std::to_string(p.pid) + "/environ");
    std::istringstream entries(environment);
    // Entries are separated by NULs and compared whole, so a home of /tmp/a does not match
    // /tmp/ab.
    for (std::string entry; std::getline(entries, entry, '\0');) {
      if (entry == home) {
        found.push_back(p.pid);
        break;
      }
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

pid_t program_of(const Desktop& desktop) {
  const std::vector<pid_t> found = programs_of(desktop);
  return found.empty() ? 0 : found.front();
}

}  // namespace e2e
