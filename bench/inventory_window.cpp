// Inventories of one folder taken by a window, in the real program on a
// display of its own: through the page's inventory_take, in the window's own
// process and in the sandboxed one, in turn, `rounds` times, with the
// inventory view on screen. The fastest run of each side counts; every run
// must record `files` files.
//
// Usage: inventory_window FOLDER OUTPUT VIDEO ROUNDS FILES
//   VIDEO is the options' video list as JSON. Prints each run, then last the
//   fastest in-process and sandboxed times in seconds on one line.

#include <chrono>
#include <cstdio>
#include <limits>
#include <string>

#include "desktop/core/e2e/harness.h"

int main(int argc, char** argv) {
  using namespace std::chrono_literals;
  if (argc != 6) {
    std::fprintf(stderr, "usage: inventory_window FOLDER OUTPUT VIDEO ROUNDS FILES\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string output = argv[2];
  const nlohmann::json video = nlohmann::json::parse(argv[3]);
  const int rounds = std::stoi(argv[4]);
  const long files = std::stol(argv[5]);
  e2e::Desktop desktop;
  if (!desktop.ready()) {
    std::fprintf(stderr, "inventory: window: %s\n", desktop.why_not().c_str());
    return 1;
  }
  e2e::Session page(desktop, {});
  if (!page.ready()) {
    std::fprintf(stderr, "inventory: window: %s\n", page.why_not().c_str());
    return 1;
  }
  // The inventory view, as for a run from the panel: the contact sheet
  // would go on with its own work meanwhile.
  if (!e2e::eventually([&] { return desktop.visible_windows("Vamu").size() == 1; })) {
    std::fprintf(stderr, "inventory: window: no window showed\n");
    return 1;
  }
  desktop.run("xdotool windowactivate --sync " + desktop.visible_windows("Vamu").front() + " key --clearmodifiers t");
  const bool shown = e2e::eventually([&] {
    const auto text = page.script("return document.querySelector('.inventoryPanel')?.innerText ?? ''");
    return text.is_string() && !text.get<std::string>().empty();
  });
  if (!shown) {
    std::fprintf(stderr, "inventory: window: the inventory view never showed\n");
    return 1;
  }

  double best[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  for (int round = 0; round < rounds; ++round) {
    for (const bool sandbox : {false, true}) {
      const nlohmann::json take = {{"folder", folder},
                                   {"output", output},
                                   {"options",
                                    {{"sha1", false},
                                     {"sha256", false},
                                     {"blake3", false},
                                     {"indent", false},
                                     {"video", video},
                                     {"sandbox", sandbox}}}};
      const auto ran = page.script("const began = performance.now();"
                                   "const progress = await window.vamu.invoke('inventory_take', " +
                                   take.dump() + "); return [performance.now() - began, progress.files]");
      if (!ran.is_array() || ran.size() != 2 || ran[1] != files) {
        std::fprintf(stderr, "inventory: window: the run failed or missed files: %s\n",
                     e2e::described(ran).c_str());
        return 1;
      }
      const double seconds = ran[0].get<double>() / 1000;
      std::printf("inventory: window: %s %.3f s\n", sandbox ? "sandboxed" : "in process", seconds);
      if (seconds < best[sandbox]) best[sandbox] = seconds;
    }
  }
  std::printf("%.6f %.6f\n", best[0], best[1]);
  return 0;
}
