// The core's resident memory around media work, in the real program on a
// display of its own: the page asks for a clip's probe and then its middle
// frame, as the audio view's probe section does, twelve times one after the
// other (with a deadline of 60 s in place of the view's 10, so that a busy
// machine slows the run rather than failing it); then the program sits idle
// for 10 s. The core is weighed before, right after the twelfth frame, and
// after the idle time.
//
// Usage: core_memory CLIP   prints the figures, then one "ratio:" line: the
//                           megabytes the core kept over the 150 MB allowed.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "desktop/core/e2e/harness.h"

namespace {

using namespace std::chrono_literals;

// A field of /proc/PID/status in kB ("VmRSS", "RssAnon"), or 0.
double status_kb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1));
  }
  return 0;
}

double resident_mb(pid_t pid) { return status_kb(pid, "VmRSS") / 1000.0; }

int thread_count(pid_t pid) { return static_cast<int>(status_kb(pid, "Threads")); }

// Where the anonymous resident memory lies: in the allocator's per-thread
// arena heaps (anonymous mappings of at most 64 MiB on a 64 MiB boundary),
// in the main heap, or elsewhere (big blocks mapped on their own, stacks).
std::string where_it_lies(pid_t pid) {
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::string line;
  enum class Place { Arena, Heap, Other, File } place = Place::File;
  int arenas = 0;
  double kb[3] = {0, 0, 0};
  while (std::getline(smaps, line)) {
    unsigned long start = 0, end = 0;
    char perms[8] = {0};
    int name_at = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx %7s %*s %*s %*s %n", &start, &end, perms, &name_at) == 3) {
      const std::string name = static_cast<std::size_t>(name_at) <= line.size()
                                   ? line.substr(static_cast<std::size_t>(name_at))
                                   : "";
      constexpr unsigned long heap_size = 64ul << 20;
      if (name == "[heap]") {
        place = Place::Heap;
      } else if (!name.empty()) {
        place = Place::File;
      } else if (start % heap_size == 0 && end - start <= heap_size && std::string(perms) == "rw-p") {
        place = Place::Arena;
        ++arenas;
      } else {
        place = Place::Other;
      }
    } else if (line.starts_with("Rss:") && place != Place::File) {
      kb[static_cast<int>(place)] += std::stod(line.substr(4));
    }
  }
  char text[200];
  std::snprintf(text, sizeof text,
                "%d arena heaps hold %.0f MB, the main heap %.0f MB, other anonymous %.0f MB", arenas,
                kb[0] / 1000, kb[1] / 1000, kb[2] / 1000);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: core_memory CLIP\n");
    return 2;
  }
  const std::string clip = argv[1];
  e2e::Desktop desktop;
  if (!desktop.ready()) {
    std::fprintf(stderr, "core-memory: %s\n", desktop.why_not().c_str());
    return 1;
  }
  e2e::Session page(desktop, {});
  if (!page.ready()) {
    std::fprintf(stderr, "core-memory: %s\n", page.why_not().c_str());
    return 1;
  }
  const auto report = page.invoke("memory_report");
  if (report["ok"] != true) {
    std::fprintf(stderr, "core-memory: memory_report: %s\n", report.dump().c_str());
    return 1;
  }
  const auto core = static_cast<pid_t>(report["value"]["processes"][0]["pid"].get<long>());

  // The page settles after its first requests; weigh the core once it has.
  std::this_thread::sleep_for(5s);
  const double before = resident_mb(core);
  std::printf("core-memory: before: %s\n", where_it_lies(core).c_str());
  double peak = before;
  for (int i = 1; i <= 12; ++i) {
    const auto probe = page.invoke("media_probe", {{"path", clip}, {"seconds", 60}});
    if (probe["ok"] != true) {
      std::fprintf(stderr, "core-memory: media_probe: %s\n", probe.dump().c_str());
      return 1;
    }
    const double half = std::stod(probe["value"]["duration"].get<std::string>()) / 2;
    const auto asked = std::chrono::steady_clock::now();
    const auto frame = page.invoke("media_frame", {{"path", clip}, {"at", half}, {"seconds", 60}});
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    if (frame["ok"] != true) {
      std::fprintf(stderr, "core-memory: media_frame: %s\n", frame.dump().c_str());
      return 1;
    }
    const double now = resident_mb(core);
    if (now > peak) peak = now;
    std::printf("core-memory: frame %d of %lld bytes in %lld ms, core %.0f MB, %d threads\n", i,
                frame["value"]["bytes"].get<long long>(), static_cast<long long>(took.count()), now,
                thread_count(core));
  }
  const double after_frames = resident_mb(core);
  std::printf("core-memory: after twelve frames: %s\n", where_it_lies(core).c_str());
  std::this_thread::sleep_for(10s);
  const double idle = resident_mb(core);
  std::printf("core-memory: after 10 s idle: %s\n", where_it_lies(core).c_str());
  std::printf(
      "core-memory: core resident before %.0f MB, after twelve frames %.0f MB (peak %.0f MB), "
      "after 10 s idle %.0f MB (%.0f MB anonymous)\n",
      before, after_frames, peak, idle, status_kb(core, "RssAnon") / 1000.0);
  std::printf(
      "ratio: core resident kept after twelve 4K frames and 10 s idle, MB over 150 MB = %.2f (goal <= 1.0)\n",
      (idle - before) / 150.0);
  return 0;
}
