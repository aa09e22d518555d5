/*
 * Makes photographs with ffmpeg, drives the program's window through xdotool and the WebDriver
 * session, and searches the log left at exit. A wait that runs out comes back as a value, such as
 * an empty string, false or -1 ms, which the caller has to check. answers_s and closed_log send
 * their keys to a window id such as the_window gives. The log text closed_log returns can go to
 * last_ending, whose line number then serves as the starting point for thumb_after.
 */
#include "desktop/core/e2e/sheet_watch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {

fs::path shared_fixtures(const std::string& name) {
  if (const char* shared = std::getenv("VAMU_SHARED")) return fs::path(shared) / "fixtures" / name;
  return fs::path(VAMU_SOURCE_DIR).parent_path() / "shared" / "fixtures" / name;
}

bool have_ffmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

namespace {

std::string photograph_name(int i, int count) {
  char name[32];
  // The width follows `count`, not `i`, to match the names ffmpeg writes: photo 7 is photo-07.jpg
  // of 12 but photo-007.jpg of 120.
  std::snprintf(name, sizeof name, count > 99 ? "photo-%03d.jpg" : "photo-%02d.jpg", i);
  return name;
}

}  // namespace

bool make_photographs(const fs::path& folder, const std::string& prefix, int count) {
  fs::create_directories(folder);
  const std::string pattern = prefix + (count > 99 ? "photo-%03d.jpg" : "photo-%02d.jpg");
  const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=1 -frames:v " +
                           std::to_string(count) + " -q:v 5 '" + (folder / pattern).string() + "' 2>/dev/null";
  // ffmpeg numbers its images from 1, so the last one bears the number `count`; finding it shows
  // that the run got to the end.
  return std::system(make.c_str()) == 0 && fs::exists(folder / (prefix + photograph_name(count, count)));
}

std::vector<std::string> photographs(const fs::path& folder, const std::string& prefix, int count) {
  std::vector<std::string> paths;
  for (int i = 1; i <= count; ++i) paths.push_back((folder / (prefix + photograph_name(i, count))).string());
  return paths;
}

bool titled(const Desktop& desktop, const std::string& title) {
  return desktop.visible_windows(title).size() == 1;
}

std::string the_window(const Desktop& desktop) {
  std::vector<std::string> windows;
  eventually([&] {
    windows = desktop.visible_windows("Vamu");
    return windows.size() == 1;
  });
  return windows.size() == 1 ? windows[0] : std::string();
}

bool open_desktop(Session& page) {
  const bool shown = eventually([&] {
    return page.script(
               "return [...document.querySelectorAll('.myWelcomeButton')].some((b) => b.textContent === "
               "'Desktop')") == true;
  });
  if (!shown) return false;
  // Clicking before the button exists would fail, as find would give undefined; hence the wait
  // above. The folder's sheet may still be loading on return.
  page.script(
      "[...document.querySelectorAll('.myWelcomeButton')].find((b) => b.textContent === 'Desktop').click();"
      "return 0");
  return true;
}

std::chrono::milliseconds answers_s(const Desktop& desktop, const std::string& window,
                                    std::chrono::milliseconds limit) {
  const auto start = std::chrono::steady_clock::now();
  const bool answered = eventually(
      [&] {
        // The key is sent anew each round, since one pressed while no page is there to take it may
        // be lost.
        desktop.run("xdotool windowactivate --sync " + window + " key s 2>/dev/null");
        return eventually([&] { return titled(desktop, "Settings"); }, 2s);
      },
      limit);
  if (!answered) return -1ms;
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  desktop.run("xdotool windowactivate --sync " + window + " key Escape 2>/dev/null");
  return took;
}

std::vector<std::pair<std::size_t, std::string>> lines_with(const std::string& log, const std::string& text) {
  std::vector<std::pair<std::size_t, std::string>> found;
  std::istringstream lines(log);
  std::size_t number = 0;
  // Counts from 0 and includes lines that don't match, so numbers from separate searches of one
  // log can be compared.
  for (std::string line; std::getline(lines, line); ++number) {
    if (line.find(text) != std::string::npos) found.emplace_back(number, line);
  }
  return found;
}

std::size_t last_ending(const std::string& log) {
  const auto ended = lines_with(log, "window: the web view of window-1 ended");
  return ended.empty() ? 0 : ended.back().first;
}

bool thumb_after(const std::string& log, std::size_t after, const std::string& path, const std::string& text) {
  // The space before the path keeps out longer paths that merely end in it: /a/b.jpg doesn't match
  // /x/a/b.jpg.
  const auto rows = lines_with(log, " " + path);
  return std::any_of(rows.begin(), rows.end(), [&](const auto& row) {
    return row.first > after && row.second.find(" thumb ") != std::string::npos &&
           row.second.find(text) != std::string::npos;
  });
}

std::string closed_log(const Desktop& desktop, const std::string& window) {
  desktop.run("xdotool windowactivate --sync " + window + " key --clearmodifiers alt+F4 2>/dev/null");
  std::string log;
  eventually([&] { return !(log = desktop.exit_log()).empty(); }, 90s);
  return log;
}

std::uint64_t web_process_bytes(Session& page) {
  std::uint64_t most = 0;
  for (const pid_t pid : page.web_processes()) {
    std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
      // The kernel gives this figure in kB: "VmRSS: 204800 kB" becomes 209715200 bytes.
      if (line.starts_with("VmRSS:"))
        most = std::max<std::uint64_t>(most, std::stoull(line.substr(6)) * 1024);
    }
  }
  return most;
}

bool no_ending_for(const Session& page, std::chrono::seconds quiet, std::chrono::seconds limit) {
  auto last = page.web_processes();
  std::sort(last.begin(), last.end());
  auto since = std::chrono::steady_clock::now();
  return eventually(
      [&] {
        auto now = page.web_processes();
        std::sort(now.begin(), now.end());
        // Sorted lists make this a comparison of sets. A process that starts also restarts the
        // clock: with `quiet` at 10 s, a change at 4 s puts success at 14 s or later.
        if (now != last) {
          last = now;
          since = std::chrono::steady_clock::now();
        }
        return !now.empty() && std::chrono::steady_clock::now() - since >= quiet;
      },
      limit);
}

}  // namespace e2e
