// The contact sheet in the real program: the welcome text, a known folder's
// page of thumbnails each made its own way, their rows in the log written at
// exit, and a caption's path on the clipboard.
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

// The welcome text's folders come from the shell.
#define NEED_KNOWN_FOLDERS(sheet)                                                                              \
  if (const auto known = (sheet).page.script("try { await window.vamu.shell('path.known_folder', {name: "      \
                                              "'Desktop'}); return '' } catch (e) { return String(e) }");      \
      known != "")                                                                                             \
    GTEST_SKIP() << "the shell has no known folders yet: " << known;

// The pictures in the home's Desktop folder, and settings that keep the page
// to that one folder and record the log. Besides the pictures' script's own
// files, text under a picture's name: the web engine cannot decode it. (The
// engine shows the script's JPEG cut short as a blank picture of its
// header's size, so that one is drawn.)
bool make_desktop(const fs::path& home) {
  const fs::path folder = home / "Desktop";
  const std::string make = std::string(VAMU_SOURCE_DIR) + "/desktop/core/e2e/fixtures/make_pictures.sh '" +
                           folder.string() + "' >/dev/null";
  std::ofstream(home / "vamu.toml") << "[sheet]\nbuckets = 1\n\n[log]\nrecord = true\n";
  if (std::system(make.c_str()) != 0) return false;
  std::ofstream(folder / "i-unreadable.png") << "not a picture\n";
  return true;
}

struct SheetPage {
  Desktop desktop;
  bool pictures = desktop.ready() && make_desktop(desktop.home());
  Session page{desktop, {}};

  bool ready() const { return page.ready(); }
  const std::string& why_not() const { return page.why_not(); }
  std::string folder() const { return (desktop.home() / "Desktop").string(); }

  // Clicks "Desktop" in the welcome text and waits until every tile is drawn;
  // answers the cells' file names.
  nlohmann::json open_desktop() {
    EXPECT_TRUE(eventually([&] {
      return page.script("return [...document.querySelectorAll('.myWelcomeButton')].some((b) => b.textContent === "
                         "'Desktop')") == true;
    })) << "no welcome text";
    page.script("[...document.querySelectorAll('.myWelcomeButton')].find((b) => b.textContent === 'Desktop').click();"
                "return 0");
    nlohmann::json cells;
    EXPECT_TRUE(eventually([&] {
      cells = page.script(
          "const cells = [...document.querySelectorAll('[data-path]')];"
          "const drawn = (cell) => { const tile = cell.querySelector('canvas, img');"
          "  return tile !== null && tile.hasAttribute('style') };"
          "return cells.length > 0 && cells.every(drawn) && document.querySelector('.myBucketCaption').textContent"
          "  .includes('did not load') ? cells.map((c) => c.dataset.path.split('/').pop()) : null");
      return cells.is_array();
    })) << page.script("return document.querySelector('.mySheet')?.innerText ?? 'no sheet'");
    return cells;
  }
};

// The log rows of one kind, each split into its cells after the window and
// the time: what, seq, index, dir, hit, store, paint, flip, frames, disk,
// render, bytes, natural, path, then the note as one text.
std::vector<std::vector<std::string>> rows_of(const std::string& log, const std::string& what) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string window, time, kind;
    words >> window >> time >> kind;
    if (window.rfind("window-", 0) != 0 || kind != what) continue;
    std::vector<std::string> row{kind};
    std::string word;
    for (int i = 0; i < 13 && words >> word; ++i) row.push_back(word);
    std::string note;
    std::getline(words, note);
    row.push_back(std::regex_replace(note, std::regex("^ +"), ""));
    rows.push_back(row);
  }
  return rows;
}

TEST(Sheet, makes_each_picture_its_own_way_and_logs_its_rows_at_exit) {
  SheetPage sheet;
  NEED(sheet);
  NEED_KNOWN_FOLDERS(sheet);
  ASSERT_TRUE(sheet.pictures);
  EXPECT_EQ(sheet.page.script("return document.querySelector('.myWelcome p')?.textContent"), "Vamu");
  // The text under a picture's name is the one tile that does not load.
  const auto cells = sheet.open_desktop();
  ASSERT_TRUE(cells.is_array());
  EXPECT_EQ(cells, nlohmann::json::parse(R"(["a-photo.jpg", "b-drawing.png", "c-badge.gif", "d-banner.webp",
    "e-bitmap.bmp", "f-shape.svg", "g-damaged.jpg", "h-grey.png"])"));
  const std::string caption = sheet.page.script("return document.querySelector('.myBucketCaption').textContent");
  EXPECT_TRUE(std::regex_match(caption, std::regex(sheet.folder() + " · Images 1 through 9 of 9 \\(1 did not load\\) · "
                                                                    "[0-9]+\u2009KB")))
      << caption;
  // The tiles the page decodes are canvases at the fit's size, the others the
  // engine's own image elements.
  EXPECT_EQ(sheet.page.script("const t = document.querySelector('[data-path$=\"a-photo.jpg\"] canvas');"
                              "return [t.width, t.height, t.style.width]"),
            nlohmann::json::parse(R"([120, 90, "120px"])"));
  EXPECT_EQ(sheet.page.script("return document.querySelector('[data-path$=\"c-badge.gif\"] img').src.slice(0, 5)"),
            "blob:");

  // The page hands its lines down 1500 ms after the last one, so the test
  // waits for the look-ahead's line and then for a quiet moment.
  EXPECT_TRUE(eventually([&] {
    return sheet.page.script("return [...document.querySelectorAll('.myPagerButton')].every((b) => !b.disabled || "
                             "b.textContent.includes('the '))") == true;
  })) << "the look-ahead never ended";
  std::this_thread::sleep_for(2500ms);
  sheet.page.close_window();
  std::string log;
  EXPECT_TRUE(eventually([&] {
    log = sheet.desktop.exit_log();
    return log.find(" bucket ") != std::string::npos;
  })) << "no log with a bucket row";

  std::map<std::string, std::string> hits;
  std::string refusal;
  for (const auto& row : rows_of(log, "thumb")) {
    ASSERT_EQ(row.size(), 15u);
    const std::string name = fs::path(row[13]).filename().string();
    hits[name] = row[4];
    if (row[4] == "refused") refusal = row[14];
    if (row[4] == "page") {
      const auto by = row[12].find('x');
      EXPECT_EQ(row[11], std::to_string(std::stoi(row[12].substr(0, by)) * std::stoi(row[12].substr(by + 1)) * 4))
          << "a page tile's bytes are its canvas's";
    }
  }
  EXPECT_EQ(hits, (std::map<std::string, std::string>{
                      {"a-photo.jpg", "page"}, {"b-drawing.png", "page"}, {"c-badge.gif", "img"},
                      {"d-banner.webp", "page"}, {"e-bitmap.bmp", "page"}, {"f-shape.svg", "img"},
                      {"g-damaged.jpg", "page"}, {"h-grey.png", "page"}, {"i-unreadable.png", "refused"}}))
      << log;
  EXPECT_FALSE(refusal.empty()) << "a refusal carries the engine's reason";
  // A bucket row has no path: its note follows the natural cell.
  const auto buckets = rows_of(log, "bucket");
  ASSERT_EQ(buckets.size(), 1u) << log;
  EXPECT_EQ(buckets[0][2], "9");
  EXPECT_TRUE(std::regex_search(log, std::regex(" bucket .* 0 native, 6 page, 2 img, 1 refused\n"))) << log;
}

TEST(Sheet, a_click_on_a_caption_puts_the_path_on_the_clipboard) {
  SheetPage sheet;
  NEED(sheet);
  NEED_KNOWN_FOLDERS(sheet);
  ASSERT_TRUE(sheet.pictures);
  ASSERT_TRUE(sheet.open_desktop().is_array());
  // A real click, so that the page may write the clipboard.
  const auto at = sheet.page.script(
      "const r = document.querySelector('[data-path$=\"b-drawing.png\"] .myTileCaption').getBoundingClientRect();"
      "return [Math.round(r.x + 10), Math.round(r.y + r.height / 2)]");
  ASSERT_TRUE(at.is_array()) << at.dump();
  // Titled by the current folder, or by the product while the title is not
  // the page's to set.
  auto windows = sheet.desktop.visible_windows("Desktop");
  if (windows.empty()) windows = sheet.desktop.visible_windows("Vamu");
  ASSERT_EQ(windows.size(), 1u);
  sheet.desktop.run("xdotool mousemove --sync --window " + windows[0] + " " + std::to_string(at[0].get<int>()) + " " +
                    std::to_string(at[1].get<int>()) + " click 1");
  const std::string expected = sheet.folder() + "/b-drawing.png";
  std::string copied;
  EXPECT_TRUE(eventually([&] {
    copied = sheet.desktop.run(std::string("timeout 5 ") + VAMU_CLIPBOARD_TEXT);
    return copied == expected;
  }, 10s)) << "copied: " << copied << ", clicked at " << at.dump() << " in window " << windows[0] << sheet.page.script("return JSON.stringify({w: innerWidth, h: innerHeight, cells: [...document.querySelectorAll('[data-path]')].map((c) => c.getBoundingClientRect().toJSON())})").dump();
}

}  // namespace
}  // namespace e2e
