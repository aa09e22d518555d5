// The contact sheet shown again after the light table: every thumbnail on
// the screen is drawn, in its canvas and on the screen itself. Canvases of
// large thumbnails (the beam "Large", 360 pixels) are the ones the engine
// once showed blank for good after a return.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

constexpr int kinds = 3;
constexpr int copies = 8;

// Photographs of 2000 by 1500 pixels and about 400 KB (ImageMagick's plasma,
// `kinds` of them, each `copies` times) in the home's Desktop folder, in one
// bucket, shown at the beam "Large".
bool make_photographs(const fs::path& home) {
  const fs::path folder = home / "Desktop";
  fs::create_directories(folder);
  for (int kind = 0; kind < kinds; ++kind) {
    const fs::path first = folder / ("p" + std::to_string(kind) + "0.jpg");
    const std::string make = "convert -seed " + std::to_string(kind + 1) + " -size 2000x1500 plasma: -quality 85 '" +
                             first.string() + "'";
    if (std::system(make.c_str()) != 0) return false;
    for (int copy = 1; copy < copies; ++copy) {
      fs::copy_file(first, folder / ("p" + std::to_string(kind) + std::to_string(copy) + ".jpg"));
    }
  }
  std::ofstream(home / "vamu.toml") << "[sheet]\nbuckets = 1\n\n[thumbnail]\nbeam = \"Large\"\n";
  return true;
}

// How many thumbnails wholly in the window show nothing at their centre: in
// their canvas, and on the screen (the paper's near-white there, read from a
// grab of the screen); and how many were looked at.
struct Blank {
  int in_canvas = -1, on_screen = -1, looked_at = 0;
};

std::ostream& operator<<(std::ostream& out, const Blank& b) {
  return out << b.in_canvas << " blank in their canvas and " << b.on_screen << " on the screen, of " << b.looked_at;
}

Blank blank_thumbnails(Desktop& desktop, Session& page) {
  const auto answer = page.script(R"(
    const places = []; let blank = 0;
    for (const canvas of document.querySelectorAll('[data-path] canvas')) {
      const box = canvas.getBoundingClientRect();
      if (box.top < 0 || box.bottom > innerHeight || box.width === 0) continue;
      const p = canvas.getContext('2d').getImageData(canvas.width >> 1, canvas.height >> 1, 1, 1).data;
      if (p[3] === 0) blank += 1;
      places.push([Math.round(screenX + box.left + box.width / 2), Math.round(screenY + box.top + box.height / 2)]);
    }
    return [blank, places])");
  Blank blank;
  if (!answer.is_array()) return blank;
  blank.in_canvas = answer[0].get<int>();
  const fs::path shot = desktop.home() / "sheet.png";
  desktop.run("import -window root '" + shot.string() + "'");
  std::string format;
  for (const auto& place : answer[1]) {
    format += "%[fx:int(255*p{" + place[0].dump() + "," + place[1].dump() + "}.r)]," + "%[fx:int(255*p{" +
              place[0].dump() + "," + place[1].dump() + "}.g)]," + "%[fx:int(255*p{" + place[0].dump() + "," +
              place[1].dump() + "}.b)];";
  }
  std::stringstream colours(desktop.run("convert '" + shot.string() + "' -format '" + format + "' info: 2>&1"));
  blank.on_screen = 0;
  for (std::string colour; std::getline(colours, colour, ';');) {
    int r = 0, g = 0, b = 0;
    if (std::sscanf(colour.c_str(), "%d,%d,%d", &r, &g, &b) != 3) continue;
    ++blank.looked_at;
    if (r > 235 && g > 235 && b > 235) ++blank.on_screen;
  }
  return blank;
}

TEST(SheetReturn, large_thumbnails_are_drawn_on_the_screen_again_after_the_light_table) {
  Desktop desktop;
  ASSERT_TRUE(desktop.ready() && make_photographs(desktop.home()));
  // The engine's own drawing, as a new user gets it.
  Session page(desktop, {}, {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}});
  NEED(page);
  ASSERT_TRUE(eventually([&] {
    return page.script("return [...document.querySelectorAll('.myWelcomeButton')].some((b) => b.textContent === "
                       "'Desktop' && b.offsetParent !== null)") == true;
  }));
  page.script("[...document.querySelectorAll('.myWelcomeButton')].find((b) => b.textContent === 'Desktop').click();"
              "return 0");
  ASSERT_TRUE(eventually([&] {
    return page.script("return [...document.querySelectorAll('[data-path] canvas')]"
                       ".filter((c) => c.hasAttribute('style')).length") == kinds * copies;
  }));
  Blank blank;
  EXPECT_TRUE(eventually([&] {
    blank = blank_thumbnails(desktop, page);
    return blank.looked_at > 0 && blank.in_canvas == 0 && blank.on_screen == 0;
  })) << "before the table: " << blank;

  for (int round = 0; round < 2; ++round) {
    page.script("document.querySelector('[data-path$=\"/p10.jpg\"]')"
                ".dispatchEvent(new MouseEvent('dblclick', {bubbles: true})); return 0");
    ASSERT_TRUE(eventually([&] {
      return page.script("return getComputedStyle(document.querySelector('[data-view=\"Table\"]')).display") !=
             "none";
    }));
    ASSERT_TRUE(eventually([&] {
      return page.script("return document.querySelector('.myCaption')?.textContent.includes('p10.jpg') ?? false") ==
             true;
    }));
    page.script("document.querySelector('[data-view=\"Table\"] > *')"
                ".dispatchEvent(new MouseEvent('dblclick', {bubbles: true})); return 0");
    ASSERT_TRUE(eventually([&] {
      return page.script("return getComputedStyle(document.querySelector('[data-view=\"Sheet\"]')).display") !=
             "none";
    }));
    EXPECT_TRUE(eventually(
        [&] {
          blank = blank_thumbnails(desktop, page);
          return blank.looked_at > 0 && blank.in_canvas == 0 && blank.on_screen == 0;
        },
        30s))
        << "after return " << round + 1 << " from the table: " << blank;
  }
}

}  // namespace
}  // namespace e2e
