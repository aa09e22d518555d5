// How soon the contact sheet answers a key while a drawing of 870,000
// rectangles lies in its folder, beside the same sheet without it, in the
// real program on a display of its own: s shows the settings view (the
// window's title becomes "Settings") and s again the sheet. The drawing is
// refused, but a sheet that drew it froze for seconds; the end-to-end test
// SheetLimits.a_drawing_of_870000_rectangles... sees that it answers at
// all, this measures how soon. Both sheets take their turns, several
// rounds, so that a change of the machine's load falls on both.
//
// Usage: sheet_keys [rounds]   prints each press, then one "ratio:" line: the
//                              median answer with the drawing over the one without.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/e2e/harness.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using e2e::Desktop;
using e2e::Session;

bool make_photographs(Desktop& desktop, bool with_drawing) {
  const fs::path folder = desktop.home() / "Desktop";
  fs::create_directories(folder);
  std::ofstream(desktop.home() / "vamu.toml") << "[sheet]\nbuckets = 1\n";
  desktop.run("convert -seed 7 -size 640x480 gradient:navy-orange -swirl 90 '" + (folder / "a-photo.jpg").string() +
              "' && convert -size 480x640 gradient:teal-white '" + (folder / "b-photo.jpg").string() + "'");
  if (with_drawing) {
    std::ofstream out(folder / "c-rectangles.svg");
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3000\" height=\"2900\" viewBox=\"0 0 3000 2900\">\n";
    char line[96];
    for (unsigned i = 0; i < 870000; ++i) {
      const int n = std::snprintf(line, sizeof line, "<rect x=\"%u\" y=\"%u\" width=\"3\" height=\"3\" fill=\"#%06x\"/>\n",
                                  i % 1000 * 3, i / 1000 * 3, (i * 2654435761u) & 0xffffffu);
      out.write(line, n);
    }
    out << "</svg>\n";
    if (!out.good()) return false;
  }
  return fs::exists(folder / "a-photo.jpg") && fs::exists(folder / "b-photo.jpg");
}

// One program with its sheet open on the Desktop folder and every tile drawn.
struct Sheet {
  Desktop desktop;
  std::unique_ptr<Session> page;
  std::string window;
  std::string why_not;

  explicit Sheet(bool with_drawing) {
    if (!desktop.ready() || !make_photographs(desktop, with_drawing)) {
      why_not = "no display or no photographs: " + desktop.why_not();
      return;
    }
    page = std::make_unique<Session>(desktop, std::vector<std::string>{});
    if (!page->ready()) {
      why_not = page->why_not();
      return;
    }
    e2e::eventually([&] {
      return page->script("return [...document.querySelectorAll('.myWelcomeButton')].some((b) => b.textContent === "
                          "'Desktop')") == true;
    });
    page->script("[...document.querySelectorAll('.myWelcomeButton')].find((b) => b.textContent === "
                 "'Desktop').click(); return 0");
    const bool drawn = e2e::eventually(
        [&] {
          return page->script("const cells = [...document.querySelectorAll('[data-path]')];"
                              "return cells.length === 2 && cells.every((c) => c.querySelector('canvas, img')"
                              "?.hasAttribute('style'))") == true;
        },
        120s);
    std::vector<std::string> windows;
    e2e::eventually([&] { return (windows = desktop.visible_windows("Desktop")).size() == 1; });
    if (!drawn || windows.size() != 1) {
      why_not = "the sheet never showed its two photographs";
      return;
    }
    window = windows[0];
  }

  // Milliseconds from the press of s to the title it brings.
  double press(const std::string& title) {
    desktop.run("xdotool windowactivate --sync " + window);
    const auto pressed = std::chrono::steady_clock::now();
    desktop.run("xdotool key s");
    e2e::eventually([&] { return desktop.visible_windows(title).size() == 1; }, 120s);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pressed).count();
  }
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  Sheet drawing(true);
  Sheet plain(false);
  for (const Sheet* sheet : {&drawing, &plain}) {
    if (!sheet->why_not.empty()) {
      std::fprintf(stderr, "sheet_keys: %s\n", sheet->why_not.c_str());
      return 1;
    }
  }
  std::vector<double> with, without;
  for (int round = 0; round < rounds; ++round) {
    for (Sheet* sheet : {&drawing, &plain}) {
      const double to_settings = sheet->press("Settings");
      const double back = sheet->press("Desktop");
      (sheet == &drawing ? with : without).push_back(to_settings);
      (sheet == &drawing ? with : without).push_back(back);
      std::printf("round %d %s: s %.0f ms, s again %.0f ms\n", round + 1,
                  sheet == &drawing ? "with the drawing" : "without", to_settings, back);
    }
  }
  const double with_ms = median(with), without_ms = median(without);
  std::printf("median answer: %.0f ms with the drawing, %.0f ms without\n", with_ms, without_ms);
  std::printf("ratio: key answer with a 50 MB drawing in the folder over without = %.2f (goal <= 2)\n",
              without_ms > 0 ? with_ms / without_ms : 0.0);
  return 0;
}
