#include "desktop/core/e2e/drag.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <regex>

namespace e2e {
namespace fs = std::filesystem;

namespace {

std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

struct Origin {
  int x = 0;
  int y = 0;
};

Origin origin_of(const Desktop& desktop, const std::string& window) {
  const std::string info = desktop.run("xwininfo -id " + window);
  Origin origin;
  std::smatch m;
  if (std::regex_search(info, m, std::regex("Absolute upper-left X:\\s+(-?[0-9]+)")))
    origin.x = std::stoi(m[1]);
  if (std::regex_search(info, m, std::regex("Absolute upper-left Y:\\s+(-?[0-9]+)")))
    origin.y = std::stoi(m[1]);
  return origin;
}

bool said(const fs::path& status, const std::string& what) {
  return ("\n" + read_file(status)).find("\n" + what + "\n") != std::string::npos;
}

}  // namespace

void drag_and_drop(const Desktop& desktop, const std::string& what, int source_x, int source_y, int x, int y,
                   Offer offer) {
  static std::atomic<int> drags{0};
  const fs::path status = fs::temp_directory_path() /
                          ("vamu-e2e-drag-" + std::to_string(::getpid()) + "-" + std::to_string(++drags));
  fs::remove(status);
  const std::string pid =
      trimmed(desktop.run("VAMU_DRAG_STATUS='" + status.string() + "' " + std::string(VAMU_DRAG_SOURCE) +
                          " " + at(source_x, source_y) + " " + what + " >/dev/null 2>&1 & echo $!"));
  EXPECT_TRUE(eventually([&] { return !desktop.visible_windows("drag source").empty(); }))
      << "the drag source never showed";
  const auto sources = desktop.visible_windows("drag source");
  if (!sources.empty()) {
    const Origin from = origin_of(desktop, sources.front());
    // Press on the source and move until the drag has begun: past the
    // toolkit's threshold, a pixel more each time the source has not said so.
    desktop.run("xdotool mousemove --sync " + at(from.x + 60, from.y + 50) + " mousedown 1");
    int step = 0;
    const bool begun = eventually([&] {
      ++step;
      desktop.run("xdotool mousemove --sync " + at(from.x + 70 + step % 20, from.y + 60 + step % 20));
      return said(status, "begun");
    });
    EXPECT_TRUE(begun) << "the drag never began";
    // Onto the target, moving a pixel to and fro so that it is asked again
    // until it has answered.
    int wiggle = 0;
    const auto over_the_target = [&] {
      desktop.run("xdotool mousemove --sync " + at(x + wiggle % 2, y + wiggle % 2));
      ++wiggle;
      return said(status, "accepted");
    };
    if (offer == Offer::Taken) {
      EXPECT_TRUE(begun && eventually(over_the_target)) << "the target never took the offer";
    } else {
      eventually(over_the_target, 2s);
    }
    desktop.run("xdotool mouseup 1");
    EXPECT_TRUE(eventually([&] {
      return said(status, "ended") || desktop.visible_windows("drag source").empty();
    })) << "the drag never ended";
  }
  // The source ends after its one drag; should the drag have failed, it is ended here.
  if (const int number = std::atoi(pid.c_str()); number > 0) ::kill(number, SIGTERM);
  EXPECT_TRUE(eventually([&] { return desktop.visible_windows("drag source").empty(); }))
      << "the drag source is still there";
  fs::remove(status);
}

}  // namespace e2e
