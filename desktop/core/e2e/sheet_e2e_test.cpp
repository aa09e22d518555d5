// The contact sheet in the real program: the welcome text, a known folder's
// page of thumbnails each made its own way, their rows in the log written at
// exit, and a caption's path on the clipboard.
#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>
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
// files, text under a picture's name: the web engine cannot decode it. The
// script's JPEG cut short after 600 bytes the engine draws nothing of; the
// core draws the rows those bytes hold, some thirty, over its grey.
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
  // make(home): fills the home with the pictures and the settings file.
  // extra: added to the program's environment.
  explicit SheetPage(bool (*make)(const fs::path&) = make_desktop,
                     const std::map<std::string, std::string>& extra = {})
      : pictures(desktop.ready() && make(desktop.home())), page(desktop, {}, extra) {}

  Desktop desktop;
  bool pictures;
  Session page;

  bool ready() const { return page.ready(); }
  const std::string& why_not() const { return page.why_not(); }
  std::string folder() const { return (desktop.home() / "Desktop").string(); }

  // Clicks "Desktop" in the welcome text and waits until every tile is drawn;
  // answers the cells' file names.
  nlohmann::json open_desktop(const std::string& last_caption_has = "did not load") {
    // The sheet is in the page, hidden, before the window shows it and starts
    // its log: a click on its hidden welcome text would make rows no log keeps.
    EXPECT_TRUE(eventually([&] {
      return page.script("return [...document.querySelectorAll('.myWelcomeButton')].some((b) => b.textContent === "
                         "'Desktop' && b.offsetParent !== null)") == true;
    })) << "no welcome text";
    page.script("[...document.querySelectorAll('.myWelcomeButton')].find((b) => b.textContent === 'Desktop').click();"
                "return 0");
    return drawn_cells(last_caption_has);
  }

  // Waits until every tile is drawn and the last bucket's caption holds the
  // text; answers the cells' file names.
  nlohmann::json drawn_cells(const std::string& last_caption_has) {
    nlohmann::json cells;
    EXPECT_TRUE(eventually([&] {
      cells = page.script(
          "const cells = [...document.querySelectorAll('[data-path]')];"
          "const drawn = (cell) => { const tile = cell.querySelector('canvas, img');"
          "  return tile !== null && tile.hasAttribute('style') };"
          "const last = [...document.querySelectorAll('.myBucketCaption')].at(-1);"
          "return cells.length > 0 && cells.every(drawn) && last.textContent.includes(" +
          nlohmann::json(last_caption_has).dump() + ") ? cells.map((c) => c.dataset.path.split('/').pop()) : null");
      return cells.is_array();
    })) << page.script("return document.querySelector('.mySheet')?.innerText ?? 'no sheet'");
    return cells;
  }

  // Closes the window the page's own way, which hands the page's last lines
  // down first: a double click puts the picture on the light table, and
  // Escape there closes the window. (Closed from outside, lines still waiting
  // for a quiet moment never reach the log.)
  void close_from_the_table(const std::string& name) {
    page.script("document.querySelector('[data-path$=\"/" + name +
                "\"]').dispatchEvent(new MouseEvent('dblclick', {bubbles: true})); return 0");
    EXPECT_TRUE(eventually([&] {
      return page.script("return getComputedStyle(document.querySelector('[data-view=\"Table\"]')).display") !=
             "none";
    })) << "the table never showed";
    desktop.run("xdotool key Escape");
  }

  // Closes the window from the table and answers its log once a bucket row
  // is in it.
  std::string log_after_closing(const std::string& name) {
    close_from_the_table(name);
    std::string log;
    EXPECT_TRUE(eventually([&] {
      log = desktop.exit_log();
      return log.find(" bucket ") != std::string::npos;
    })) << "no log with a bucket row";
    return log;
  }

  // The screen into VAMU_E2E_SHOTS, when it names a folder.
  void shot(const std::string& name) {
    if (const char* shots = std::getenv("VAMU_E2E_SHOTS")) {
      desktop.run(std::string("import -window root ") + shots + "/" + name + ".png");
    }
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
  const std::string caption =
      as<std::string>(sheet.page.script("return document.querySelector('.myBucketCaption').textContent"));
  EXPECT_TRUE(std::regex_match(
      caption, std::regex(sheet.folder() + " · Images 1 through 9 of 9 \\(1 did not load\\) · "
                                           "[0-9]+\u2009KB")))
      << caption;
  // The tiles the page decodes are canvases at the fit's size, and so is the
  // drawing the core draws; the GIF is the engine's own image element.
  EXPECT_EQ(sheet.page.script("const t = document.querySelector('[data-path$=\"a-photo.jpg\"] canvas');"
                              "return [t.width, t.height, t.style.width]"),
            nlohmann::json::parse(R"([120, 90, "120px"])"));
  EXPECT_EQ(sheet.page.script("return document.querySelector('[data-path$=\"c-badge.gif\"] img').src.slice(0, 5)"),
            "blob:");
  EXPECT_EQ(sheet.page.script("const c = document.querySelector('[data-path$=\"f-shape.svg\"]');"
                              "return [Boolean(c.querySelector('canvas')), Boolean(c.querySelector('img'))]"),
            nlohmann::json::parse("[true, false]"));
  // The JPEG cut short shows the first rows its bytes hold (the black top of
  // its gradient) over the decoder's grey.
  EXPECT_EQ(
      sheet.page.script("const t = document.querySelector('[data-path$=\"g-damaged.jpg\"] canvas');"
                        "const c = t.getContext('2d');"
                        "const at = (f) => c.getImageData(t.width / 2, Math.floor(t.height * f), 1, 1).data;"
                        "return [at(0.01)[0] < 40, Math.abs(at(0.8)[0] - 128) < 10, at(0.8)[3]]"),
      nlohmann::json::parse("[true, true, 255]"));

  const std::string log = sheet.log_after_closing("a-photo.jpg");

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
  EXPECT_EQ(hits, (std::map<std::string, std::string>{{"a-photo.jpg", "page"},
                                                      {"b-drawing.png", "page"},
                                                      {"c-badge.gif", "img"},
                                                      {"d-banner.webp", "page"},
                                                      {"e-bitmap.bmp", "page"},
                                                      {"f-shape.svg", "native"},
                                                      {"g-damaged.jpg", "page"},
                                                      {"h-grey.png", "page"},
                                                      {"i-unreadable.png", "refused"}}))
      << log;
  EXPECT_FALSE(refusal.empty()) << "a refusal carries the engine's reason";
  // A bucket row has no path: its note follows the natural cell.
  const auto buckets = rows_of(log, "bucket");
  ASSERT_EQ(buckets.size(), 1u) << log;
  EXPECT_EQ(buckets[0][2], "9");
  EXPECT_TRUE(std::regex_search(log, std::regex(" bucket .* 1 native, 6 page, 1 img, 1 refused\n"))) << log;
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

// The script's pictures, three buckets of three on a page of two, with the
// log recorded.
bool make_two_buckets(const fs::path& home) {
  if (!make_desktop(home)) return false;
  std::ofstream(home / "vamu.toml") << "[sheet]\nbuckets = 2\n\n[bucket]\nimages = 3\n\n[log]\nrecord = true\n";
  return true;
}

TEST(Sheet, a_page_remade_with_more_buckets_keeps_the_buckets_it_had_and_reads_only_the_new_one) {
  SheetPage sheet(make_two_buckets);
  NEED(sheet);
  NEED_KNOWN_FOLDERS(sheet);
  ASSERT_TRUE(sheet.pictures);
  ASSERT_TRUE(sheet.open_desktop("Images 4 through 6 of 9").is_array());
  // A mark on each bucket's element that only the same element still carries.
  EXPECT_EQ(sheet.page.script("const buckets = [...document.querySelectorAll('.myBucket')];"
                              "buckets.forEach((b, i) => { b.keptMark = i + 1 }); return buckets.length"),
            2);
  sheet.shot("sheet-two-buckets");

  // Three buckets a page, typed into the settings view; "s" goes back.
  std::vector<std::string> windows;
  ASSERT_TRUE(eventually([&] {
    windows = sheet.desktop.visible_windows("Desktop");
    return windows.size() == 1;
  }));
  sheet.page.script("await window.vamu.shell('automation.emit', {event: 'menu', payload: 'menu-settings'}); return 0");
  const std::string field = "document.querySelector('#setting-sheet-buckets')";
  ASSERT_TRUE(eventually([&] { return sheet.page.script("return " + field + " !== null") == true; }));
  sheet.desktop.run("xdotool windowactivate --sync " + windows[0]);
  sheet.page.script("const field = " + field + "; field.focus(); field.select(); return 0");
  sheet.desktop.run("xdotool key --delay 50 3 Return");
  ASSERT_TRUE(eventually([&] {
    return sheet.page.script("return document.activeElement !== " + field + " && " + field + ".value === '3'") == true;
  })) << "the field took no 3";
  sheet.desktop.run("xdotool key s");

  ASSERT_TRUE(sheet.drawn_cells("(1 did not load)").is_array());
  EXPECT_EQ(sheet.page.script("return [...document.querySelectorAll('.myBucket')].map((b) => b.keptMark ?? 0)"),
            nlohmann::json::parse("[1, 2, 0]"))
      << "the first two buckets are the elements they were";
  sheet.shot("sheet-three-buckets");

  sheet.close_from_the_table("a-photo.jpg");
  std::string log;
  EXPECT_TRUE(eventually([&] {
    log = sheet.desktop.exit_log();
    return rows_of(log, "bucket").size() >= 3;
  })) << "no log with three bucket rows: " << log;
  std::map<std::string, int> made;
  for (const auto& row : rows_of(log, "thumb")) made[fs::path(row[13]).filename().string()] += 1;
  EXPECT_EQ(made, (std::map<std::string, int>{{"a-photo.jpg", 1}, {"b-drawing.png", 1}, {"c-badge.gif", 1},
                                              {"d-banner.webp", 1}, {"e-bitmap.bmp", 1}, {"f-shape.svg", 1},
                                              {"g-damaged.jpg", 1}, {"h-grey.png", 1}, {"i-unreadable.png", 1}}))
      << "each thumbnail made once: " << log;
  EXPECT_EQ(rows_of(log, "bucket").size(), 3u) << log;
}

// The script's pictures, the grey one named over two lines.
bool make_name_over_two_lines(const fs::path& home) {
  if (!make_desktop(home)) return false;
  std::error_code error;
  fs::rename(home / "Desktop" / "h-grey.png", home / "Desktop" / "h-grey\nline.png", error);
  return !error;
}

// A name with a line feed once split its thumb row over two lines of the log.
TEST(Sheet, a_picture_whose_name_holds_a_line_feed_has_its_thumb_row_on_one_line) {
  SheetPage sheet(make_name_over_two_lines);
  NEED(sheet);
  NEED_KNOWN_FOLDERS(sheet);
  ASSERT_TRUE(sheet.pictures);
  ASSERT_TRUE(sheet.open_desktop().is_array());
  const std::string log = sheet.log_after_closing("a-photo.jpg");
  std::vector<std::string> paths;
  for (const auto& row : rows_of(log, "thumb")) paths.push_back(row[13]);
  EXPECT_NE(std::find(paths.begin(), paths.end(), sheet.folder() + "/h-grey\\nline.png"), paths.end()) << log;
  EXPECT_EQ(paths.size(), 9u) << log;
  EXPECT_EQ(log.find("\nline.png"), std::string::npos) << "no line begins with the name's second half: " << log;
}

// Drawings whose width and height are in cm, mm and in, each larger than the
// beam, on a sheet of RowFit at Medium (240 px high).
bool make_drawings(const fs::path& home) {
  const fs::path folder = home / "Desktop";
  fs::create_directories(folder);
  const auto drawing = [&](const std::string& name, const std::string& width, const std::string& height) {
    std::ofstream(folder / name) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\""
                                 << height << "\" viewBox=\"0 0 100 50\">\n"
                                 << "  <rect width=\"100\" height=\"50\" fill=\"#336699\"/>\n"
                                 << "  <circle cx=\"50\" cy=\"25\" r=\"20\" fill=\"#ffcc00\"/>\n</svg>\n";
  };
  drawing("a-cm.svg", "65cm", "24cm");
  drawing("b-mm.svg", "150mm", "80mm");
  drawing("c-in.svg", "5in", "3in");
  std::ofstream(home / "vamu.toml") << "[sheet]\nbuckets = 1\n\n[thumbnail]\nfit = \"RowFit\"\nbeam = \"Medium\"\n";
  return true;
}

// The last part of a caption's last line: the natural size "w × h" (its
// spaces thin on the sheet, plain on the table).
std::string natural_of(const std::string& caption) {
  const std::string last = caption.substr(caption.find_last_of('\n') + 1);
  const std::string part = last.substr(last.rfind("\u00b7 ") == std::string::npos ? 0 : last.rfind("\u00b7 ") + 3);
  return std::regex_replace(part, std::regex("\u2009"), " ");
}

TEST(Sheet, a_drawing_sized_in_cm_mm_or_in_has_on_the_sheet_the_size_the_light_table_gives_it) {
  SheetPage sheet(make_drawings);
  NEED(sheet);
  NEED_KNOWN_FOLDERS(sheet);
  ASSERT_TRUE(sheet.pictures);
  ASSERT_EQ(sheet.open_desktop("Images 1 through 3 of 3"),
            nlohmann::json::parse(R"(["a-cm.svg", "b-mm.svg", "c-in.svg"])"));
  sheet.shot("sheet-drawings");
  const std::string sheet_view = "document.querySelector('[data-view=\"Sheet\"]')";
  for (const std::string name : {"a-cm.svg", "b-mm.svg", "c-in.svg"}) {
    SCOPED_TRACE(name);
    const std::string cell = "document.querySelector('[data-path$=\"/" + name + "\"]')";
    const auto tile = sheet.page.script(
        "const c = " + cell + "; const i = c.querySelector('canvas');"
        "return [i.style.height, c.querySelectorAll('.myTileCaptionLine')[1].textContent]");
    ASSERT_TRUE(tile.is_array()) << tile.dump();
    EXPECT_EQ(tile[0], "240px") << "every tile of a RowFit sheet is the beam high";
    const std::string on_sheet = natural_of(tile[1].get<std::string>());

    // The same picture on the light table, and back.
    sheet.page.script(cell + ".dispatchEvent(new MouseEvent('dblclick', {bubbles: true})); return 0");
    std::string table_caption;
    EXPECT_TRUE(eventually([&] {
      const auto text = sheet.page.script("const c = document.querySelector('.myCaption');"
                                          "return c && getComputedStyle(c).display !== 'none' ? c.textContent : ''");
      table_caption = text.is_string() ? text.get<std::string>() : "";
      return table_caption.find(name) != std::string::npos && table_caption.find("\u00d7") != std::string::npos;
    })) << "the table's caption: " << table_caption;
    EXPECT_EQ(on_sheet, natural_of(table_caption));
    if (name == "c-in.svg") {
      EXPECT_EQ(on_sheet, "480 × 288") << "96 css pixels an inch";
    }
    sheet.page.script("document.querySelector('.myTable').dispatchEvent(new MouseEvent('dblclick', {bubbles: true}));"
                      "return 0");
    ASSERT_TRUE(eventually([&] {
      return sheet.page.script("return getComputedStyle(" + sheet_view + ").display") != "none";
    }));
  }
}

// Two photographs 1600 by 800 as stored, red in their left quarter and blue
// elsewhere, on a sheet of RowFit at Medium (240 px high): one as it is, one
// whose EXIF orientation says "turned 90 degrees clockwise", which shows 800
// by 1600 with its red on top. Both are many times their tile's size, so the
// engine decodes them straight to a fraction of it.
bool make_turned(const fs::path& home) {
  const fs::path folder = home / "Desktop";
  fs::create_directories(folder);
  const std::string make = "convert -size 1600x800 xc:blue -fill red -draw 'rectangle 0,0 399,799' -quality 92 '" +
                           (folder / "a-straight.jpg").string() + "'";
  if (std::system(make.c_str()) != 0) return false;
  const std::string bytes = read_file(folder / "a-straight.jpg");
  if (bytes.size() < 6 || bytes.compare(0, 2, "\xFF\xD8") != 0) return false;
  // An APP1 segment of one IFD entry, Orientation (0x0112) = 6, put after
  // the JFIF segment.
  static const char exif[] = "\xFF\xE1\x00\x22" "Exif\0\0" "MM\0\x2A\0\0\0\x08" "\0\x01"
                             "\x01\x12\0\x03\0\0\0\x01\0\x06\0\0" "\0\0\0\0";
  const std::size_t jfif = std::size_t{static_cast<unsigned char>(bytes[4])} << 8 | static_cast<unsigned char>(bytes[5]);
  const std::size_t after = bytes.compare(2, 2, "\xFF\xE0") == 0 ? 4 + jfif : 2;
  std::ofstream(folder / "b-turned.jpg", std::ios::binary)
      << bytes.substr(0, after) << std::string(exif, sizeof exif - 1) << bytes.substr(after);
  std::ofstream(home / "vamu.toml") << "[sheet]\nbuckets = 1\n\n[thumbnail]\nfit = \"RowFit\"\nbeam = \"Medium\"\n";
  return true;
}

TEST(Sheet, a_photograph_turned_by_its_orientation_shows_upright_at_its_turned_size) {
  SheetPage sheet(make_turned);
  NEED(sheet);
  NEED_KNOWN_FOLDERS(sheet);
  ASSERT_TRUE(sheet.pictures);
  ASSERT_EQ(sheet.open_desktop("Images 1 through 2 of 2"),
            nlohmann::json::parse(R"(["a-straight.jpg", "b-turned.jpg"])"));
  sheet.shot("sheet-turned");
  // Each tile's css size, its caption's natural size, and whether the pixels
  // a tenth in from its top and from its bottom, and a tenth in from its
  // left and from its right, are red.
  const auto look = [&](const std::string& name) {
    return sheet.page.script(
        "const cell = document.querySelector('[data-path$=\"/" + name + "\"]');"
        "const t = cell.querySelector('canvas'); const c = t.getContext('2d');"
        "const red = (x, y) => { const p = c.getImageData(Math.floor(t.width * x), Math.floor(t.height * y), 1, 1).data;"
        "  return p[0] > 200 && p[2] < 60 };"
        "return [t.style.width, t.style.height, cell.querySelectorAll('.myTileCaptionLine')[1].textContent,"
        "  red(0.5, 0.1), red(0.5, 0.9), red(0.1, 0.5), red(0.9, 0.5)]");
  };
  const auto straight = look("a-straight.jpg");
  ASSERT_TRUE(straight.is_array()) << straight.dump();
  EXPECT_EQ(straight[0], "480px");
  EXPECT_EQ(straight[1], "240px");
  EXPECT_EQ(natural_of(straight[2].get<std::string>()), "1600 × 800");
  EXPECT_EQ(straight.at(3), false);
  EXPECT_EQ(straight.at(5), true) << "red on the left";
  EXPECT_EQ(straight.at(6), false);

  const auto turned = look("b-turned.jpg");
  ASSERT_TRUE(turned.is_array()) << turned.dump();
  EXPECT_EQ(turned[0], "120px");
  EXPECT_EQ(turned[1], "240px");
  EXPECT_EQ(natural_of(turned[2].get<std::string>()), "800 × 1600");
  EXPECT_EQ(turned.at(3), true) << "red on top";
  EXPECT_EQ(turned.at(4), false);

  // Both were decoded off the page's thread, by the page's decoder workers:
  // one a picture at once, never more than four.
  const auto web = sheet.page.web_processes();
  ASSERT_EQ(web.size(), 1U);
  const auto names = thread_names(web[0]);
  const auto workers = std::count(names.begin(), names.end(), "WebCore: Worker");
  EXPECT_GE(workers, 1) << "no decoder worker in the web process";
  EXPECT_LE(workers, 4);
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

std::string le32(std::uint32_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
          static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
}

std::string riff_chunk(const std::string& type, const std::string& data) {
  return type + le32(static_cast<std::uint32_t>(data.size())) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}

// A simple WebP (one "VP8 " chunk) made extended, with an EXIF chunk whose
// TIFF structure says the orientation, as a camera or a converter writes it.
// Empty when the file is not a simple WebP of that size.
std::string webp_with_orientation(const std::string& simple, std::uint32_t width, std::uint32_t height,
                                  int orientation) {
  if (simple.size() < 20 || simple.compare(0, 4, "RIFF") != 0 || simple.compare(8, 8, "WEBPVP8 ") != 0) return "";
  const auto le24 = [](std::uint32_t v) { return le32(v).substr(0, 3); };
  const std::string vp8x = riff_chunk("VP8X", std::string("\x08\0\0\0", 4) + le24(width - 1) + le24(height - 1));
  const std::string tiff = std::string("II\x2A\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18) +
                           static_cast<char>(orientation) + std::string(7, '\0');
  const std::string body = "WEBP" + vp8x + simple.substr(12) + riff_chunk("EXIF", tiff);
  return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

// Four WebP photographs 1600 by 800 as stored: blue, with the left quarter
// red and the top of the right quarter lime, saying orientations 2, 3, 6
// and 8 in their EXIF chunks.
bool make_turned_webps(const fs::path& home) {
  const fs::path folder = home / "Desktop";
  fs::create_directories(folder);
  const fs::path stored = home / "stored.webp";
  const std::string make =
      "convert -size 1600x800 xc:blue -fill red -draw 'rectangle 0,0 399,799' -fill lime "
      "-draw 'rectangle 1200,0 1599,199' -quality 90 '" + stored.string() + "'";
  if (std::system(make.c_str()) != 0) return false;
  const std::string simple = read_file(stored);
  for (const int orientation : {2, 3, 6, 8}) {
    const std::string file = webp_with_orientation(simple, 1600, 800, orientation);
    if (file.empty()) return false;
    std::ofstream(folder / ("o" + std::to_string(orientation) + ".webp"), std::ios::binary) << file;
  }
  std::ofstream(home / "vamu.toml") << "[sheet]\nbuckets = 1\n\n[thumbnail]\nfit = \"RowFit\"\nbeam = \"Medium\"\n";
  return true;
}

// The colours of a canvas at nine points, a 3 by 3 grid at an eighth, a half
// and seven eighths of each side, row by row: r, g (lime), b, or ? for
// anything else. `canvas` is a script expression.
std::string grid_script(const std::string& canvas) {
  return "const t = " + canvas + "; const c = t.getContext('2d'); let grid = '';"
         "for (const y of [1 / 8, 1 / 2, 7 / 8]) for (const x of [1 / 8, 1 / 2, 7 / 8]) {"
         "  const p = c.getImageData(Math.floor(t.width * x), Math.floor(t.height * y), 1, 1).data;"
         "  grid += p[0] > 180 && p[1] < 90 && p[2] < 90 ? 'r' : p[1] > 150 && p[0] < 90 && p[2] < 90 ? 'g'"
         "    : p[2] > 180 && p[0] < 90 && p[1] < 90 ? 'b' : '?' }"
         "return [t.width, t.height, grid]";
}

TEST(Sheet, a_webp_turned_by_its_exif_orientation_shows_upright_on_the_sheet_and_the_table) {
  // The engine's own drawing, as a new user gets it.
  SheetPage sheet(make_turned_webps, {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}});
  NEED(sheet);
  NEED_KNOWN_FOLDERS(sheet);
  ASSERT_TRUE(sheet.pictures);
  ASSERT_EQ(sheet.open_desktop("Images 1 through 4 of 4"),
            nlohmann::json::parse(R"(["o2.webp", "o3.webp", "o6.webp", "o8.webp"])"));
  sheet.shot("sheet-turned-webp");
  // As stored, by rows: "rbg" "rbb" "rbb".
  const std::map<std::string, std::tuple<std::string, std::string, std::string, std::string>> upright{
      {"o2.webp", {"480px", "240px", "1600 × 800", "gbrbbrbbr"}},
      {"o3.webp", {"480px", "240px", "1600 × 800", "bbrbbrgbr"}},
      {"o6.webp", {"120px", "240px", "800 × 1600", "rrrbbbbbg"}},
      {"o8.webp", {"120px", "240px", "800 × 1600", "gbbbbbrrr"}},
  };
  for (const auto& [name, expected] : upright) {
    const auto& [width, height, natural, grid] = expected;
    const auto look = sheet.page.script(
        "const cell = document.querySelector('[data-path$=\"/" + name + "\"]');"
        "const caption = cell.querySelectorAll('.myTileCaptionLine')[1].textContent;"
        "const canvas = cell.querySelector('canvas');"
        "const drawn = (() => { " + grid_script("canvas") + " })();"
        "return [canvas.style.width, canvas.style.height, caption, drawn[2]]");
    ASSERT_TRUE(look.is_array()) << name << ": " << look.dump();
    EXPECT_EQ(look[0], width) << name;
    EXPECT_EQ(look[1], height) << name;
    EXPECT_EQ(natural_of(look[2].get<std::string>()), natural) << name;
    EXPECT_EQ(look[3], grid) << name;
  }

  // On the table the card holds the picture upright at its own size.
  sheet.page.script("document.querySelector('[data-path$=\"/o6.webp\"]')"
                    ".dispatchEvent(new MouseEvent('dblclick', {bubbles: true})); return 0");
  nlohmann::json card;
  EXPECT_TRUE(eventually([&] {
    card = sheet.page.script(
        "const shown = [...document.querySelectorAll('[data-view=\"Table\"] .myImage')]"
        "  .find((e) => e.style.display !== 'none' && e.offsetParent !== null);"
        "if (!shown || shown.tagName !== 'CANVAS') return shown ? shown.tagName : null;"
        "const box = document.querySelector('[data-view=\"Table\"] .myCard').getBoundingClientRect();"
        "const drawn = (() => { " + grid_script("shown") + " })();"
        "return [...drawn, Math.round(100 * box.height / box.width)]");
    return card.is_array();
  })) << card.dump();
  sheet.shot("table-turned-webp");
  EXPECT_EQ(card, nlohmann::json::parse(R"([800, 1600, "rrrbbbbbg", 200])")) << card.dump();

  // Back to the sheet and to the table again: the card shows the picture on
  // the screen, its middle blue (under the quick help, when it shows), not
  // the paper.
  sheet.page.script("document.querySelector('[data-view=\"Table\"] > *')"
                    ".dispatchEvent(new MouseEvent('dblclick', {bubbles: true})); return 0");
  ASSERT_TRUE(eventually([&] {
    return sheet.page.script("return getComputedStyle(document.querySelector('[data-view=\"Sheet\"]')).display") !=
           "none";
  }));
  sheet.page.script("document.querySelector('[data-path$=\"/o6.webp\"]')"
                    ".dispatchEvent(new MouseEvent('dblclick', {bubbles: true})); return 0");
  std::string middle;
  EXPECT_TRUE(eventually([&] {
    const auto at = sheet.page.script(
        "const box = document.querySelector('[data-view=\"Table\"] .myCard').getBoundingClientRect();"
        "return getComputedStyle(document.querySelector('[data-view=\"Table\"]')).display === 'none' ? null"
        "  : [Math.round(screenX + box.left + box.width / 2), Math.round(screenY + box.top + box.height / 2)]");
    if (!at.is_array()) return false;
    middle = trimmed(sheet.desktop.run("import -window root png:- | convert - -format '%[fx:int(255*p{" +
                                       at[0].dump() + "," + at[1].dump() + "}.r)],%[fx:int(255*p{" + at[0].dump() +
                                       "," + at[1].dump() + "}.b)]' info:"));
    int r = 0, b = 0;
    return std::sscanf(middle.c_str(), "%d,%d", &r, &b) == 2 && b > 180 && b - r > 100;
  })) << "the card's middle on the screen: " << middle;
}

}  // namespace
}  // namespace e2e
