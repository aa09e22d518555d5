// Drawings to thumbnails, the contact sheet's way, side by side in one run:
// through the drawing child (the real program's, kept for the next drawing),
// through a new child for every drawing, and in this process with the same
// library (the anchor: what drawing costs without the child). Makes its own
// drawings: a folder of small icons, a few ordinary drawings, and one valid
// drawing of 100,000 paths; then the drawings that once took windows away
// (shared/fixtures/drawings), with the limits on. Each side runs in turn
// several times and its fastest run counts. Prints the times, the child's
// peak memory, and one "ratio:" line per comparison last.
//
// Usage: drawing_files PROGRAM [rounds] [icons]   (PROGRAM: the vamu executable)
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "brisol/picture/drawing_child.h"
#include "brisol/picture/drawing_render.h"
#include "brisol/picture/rsvg_api.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Drawing = std::string;

std::span<const std::uint8_t> bytes_of(const Drawing& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// An icon of 24 by 24 in the line style of icon sets: a few strokes and shapes.
Drawing icon(std::mt19937& random) {
  std::uniform_int_distribution<int> at(2, 22);
  Drawing d =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" )"
      R"(stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">)";
  for (int i = 0; i < 4; ++i) {
    d += fmt::format(R"(<path d="M{} {}C{} {} {} {} {} {}"/>)", at(random), at(random), at(random),
                     at(random), at(random), at(random), at(random), at(random));
  }
  d += fmt::format(
      R"(<circle cx="{}" cy="{}" r="{}"/><rect x="{}" y="{}" width="6" height="6" rx="1"/></svg>)",
      at(random), at(random), at(random) / 4 + 1, at(random) / 2, at(random) / 2);
  return d;
}

// A diagram of boxes, arrows and labels, 1200 by 800.
Drawing diagram(std::mt19937& random, int boxes) {
  std::uniform_int_distribution<int> x(0, 1100), y(0, 740);
  Drawing d =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="1200" height="800"><rect width="1200" height="800" fill="#fafafa"/>)";
  for (int i = 0; i < boxes; ++i) {
    const int bx = x(random), by = y(random);
    d += fmt::format(R"(<g><rect x="{}" y="{}" width="90" height="40" rx="6" fill="#dde" stroke="#446"/>)"
                     R"(<text x="{}" y="{}" font-family="sans-serif" font-size="12">box {}</text>)"
                     R"x(<path d="M{} {}L{} {}" stroke="#444" marker-end="url(#a)"/></g>)x",
                     bx, by, bx + 8, by + 24, i, bx + 45, by + 40, x(random), y(random));
  }
  return d +
         R"(<defs><marker id="a" markerWidth="6" markerHeight="6" refX="5" refY="3" orient="auto"><path d="M0 0L6 3L0 6z"/></marker></defs></svg>)";
}

// A valid drawing of `count` short paths, about 30 bytes each, in groups of
// a hundred of one colour.
Drawing many_paths(std::mt19937& random, int count) {
  std::uniform_int_distribution<int> at(0, 2000);
  Drawing d = R"(<svg xmlns="http://www.w3.org/2000/svg" width="2000" height="2000"><g>)";
  for (int i = 0; i < count; ++i) {
    if (i % 100 == 0) {
      d += fmt::format(R"(</g><g fill="#{:06x}">)", (static_cast<unsigned>(i) * 2654435761u) & 0xFFFFFFu);
    }
    d += fmt::format(R"(<path d="M{} {}l9 4-3 7z"/>)", at(random), at(random));
  }
  return d + "</g></svg>";
}

const brisol::SizeChooser sheet = [](brisol::PictureSize upright) {
  return brisol::render_size(upright, {"SquareFit", 240, 1920, 1080, 1});
};

// Draws every drawing once; false when one that should draw did not.
using Side = std::function<bool(const std::vector<Drawing>&)>;

double fastest(const Side& side, const std::vector<Drawing>& drawings, int rounds) {
  double best = 1e300;
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    if (!side(drawings)) {
      std::fputs("drawings: a drawing that should draw failed\n", stderr);
      std::exit(1);
    }
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

bool in_process(const std::vector<Drawing>& drawings) {
  for (const Drawing& d : drawings) {
    auto held = brisol::HeldDrawing::read(bytes_of(d));
    if (!held) return false;
    auto size = sheet(held->natural_size());
    std::vector<std::uint8_t> pixels(std::size_t{size->width} * size->height * 4);
    if (!held->draw(*size, pixels)) return false;
  }
  return true;
}

Side through(brisol::DrawingChildren& children) {
  return [&children](const std::vector<Drawing>& drawings) {
    for (const Drawing& d : drawings) {
      if (!children.draw("bench.svg", bytes_of(d), sheet, 64ull << 30)) return false;
    }
    return true;
  };
}

// The peak memory of this process's live children, in MB.
long children_peak_mb() {
  long peak = 0;
  const std::string parent = std::to_string(::getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream status(entry.path() / "status");
    std::string line;
    bool ours = false;
    long hwm = 0;
    while (std::getline(status, line)) {
      if (line == "PPid:\t" + parent) ours = true;
      if (line.rfind("VmHWM:", 0) == 0) hwm = std::atol(line.c_str() + 6) / 1024;
    }
    if (ours) peak = std::max(peak, hwm);
  }
  return peak;
}

fs::path shared_fixtures() {
  if (const char* shared = std::getenv("VAMU_SHARED")) return fs::path(shared) / "fixtures";
  return fs::path(VAMU_SOURCE_DIR).parent_path() / "shared" / "fixtures";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: drawing_files PROGRAM [rounds] [icons]\n", stderr);
    return 2;
  }
  const std::string program = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const int icon_count = argc > 3 ? std::atoi(argv[3]) : 300;
  if (auto library = brisol::rsvg_library(); !library) {
    std::fprintf(stderr, "drawings: %s\n", library.error().c_str());
    return 1;
  }

  std::mt19937 random(7);
  std::vector<Drawing> icons;
  for (int i = 0; i < icon_count; ++i) icons.push_back(icon(random));
  const std::vector<Drawing> ordinary = {diagram(random, 50), diagram(random, 400), diagram(random, 2000)};

  brisol::DrawingChildren kept(program);
  brisol::DrawingLimits one_each;
  one_each.drawings_per_child = 1;
  brisol::DrawingChildren fresh(program, one_each);

  const double icons_here = fastest(in_process, icons, rounds);
  const double icons_kept = fastest(through(kept), icons, rounds);
  const double icons_fresh = fastest(through(fresh), icons, 1);
  const double ordinary_here = fastest(in_process, ordinary, rounds);
  const double ordinary_kept = fastest(through(kept), ordinary, rounds);
  std::printf(
      "drawings: %d icons: %.3f s in this process, %.3f s in a kept child, %.3f s with a child each\n",
      icon_count, icons_here, icons_kept, icons_fresh);
  std::printf("drawings: a child's start costs about %.1f ms; an icon %.2f ms\n",
              (icons_fresh - icons_kept) / icon_count * 1000, icons_here / icon_count * 1000);
  std::printf(
      "drawings: 3 diagrams: %.3f s in this process, %.3f s in a kept child; the child's peak %ld MB\n",
      ordinary_here, ordinary_kept, children_peak_mb());

  // With the limits on: the 100,000-path drawing and the drawings that took windows away.
  std::vector<std::pair<std::string, Drawing>> heavy = {{"100,000 paths", many_paths(random, 100000)}};
  for (const char* name :
       {"embeds-os2-bitmap.svg", "use-doubling-30.svg", "huge-text.svg", "heavy-filters-valid.svg"}) {
    const fs::path path = shared_fixtures() / "drawings" / name;
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error) continue;
    Drawing d(size, '\0');
    std::ifstream(path, std::ios::binary).read(d.data(), static_cast<std::streamsize>(size));
    heavy.emplace_back(name, std::move(d));
  }
  for (const auto& [name, d] : heavy) {
    brisol::DrawingChildren alone(program);
    const auto start = Clock::now();
    auto drawn = alone.draw(name, bytes_of(d), sheet, 64ull << 30);
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("drawings: %s (%zu KB): %s in %.2f s, the child's peak %ld MB\n", name.c_str(),
                d.size() / 1024, drawn ? "drawn" : drawn.error().c_str(), took,
                drawn ? children_peak_mb() : 0L);
  }

  // An icon draws in a fifth of a millisecond, so the child's fixed cost a
  // drawing (two exchanges over pipes) shows most there: at most twice more.
  std::printf("ratio: icons in this process / in a kept child = %.3f (goal >= 0.33)\n",
              icons_here / icons_kept);
  std::printf("ratio: icons with a child each / in a kept child = %.3f (goal >= 2)\n",
              icons_fresh / icons_kept);
  std::printf("ratio: diagrams in this process / in a kept child = %.3f (goal >= 0.8)\n",
              ordinary_here / ordinary_kept);
  return 0;
}
