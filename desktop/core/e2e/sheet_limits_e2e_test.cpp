// Folders that once froze or misled the contact sheet and the light table in
// the real program: a drawing of 870,000 rectangles beside two photographs,
// pictures cut short beside a whole one, photographs cut short as an
// interrupted card copy leaves them, and damaged bitmaps.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>

#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

constexpr std::uint64_t mebibyte = 1024 * 1024;

// A process's resident memory in bytes, or 0 when it is gone.
std::uint64_t resident_bytes(pid_t pid) {
  std::istringstream lines(read_file("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(lines, line);) {
    unsigned long long kib = 0;
    if (std::sscanf(line.c_str(), "VmRSS: %llu kB", &kib) == 1) return kib * 1024;
  }
  return 0;
}

// The most the page's web processes held at once, sampled every 100 ms from
// its making to its end.
class PeakResident {
 public:
  explicit PeakResident(Session& page)
      : sampler_([this, &page] {
          while (!stop_) {
            std::uint64_t now = 0;
            for (const pid_t pid : page.web_processes()) now += resident_bytes(pid);
            if (now > peak_) peak_ = now;
            std::this_thread::sleep_for(100ms);
          }
        }) {}
  ~PeakResident() { end(); }
  PeakResident(const PeakResident&) = delete;
  PeakResident& operator=(const PeakResident&) = delete;

  std::uint64_t end() {
    stop_ = true;
    if (sampler_.joinable()) sampler_.join();
    return peak_;
  }

 private:
  std::atomic<bool> stop_ = false;
  std::atomic<std::uint64_t> peak_ = 0;
  std::thread sampler_;
};

// Settings that keep the page to one bucket and record the log.
void write_settings(const fs::path& home) {
  std::ofstream(home / "vamu.toml") << "[sheet]\nbuckets = 1\n\n[log]\nrecord = true\n";
}

// Two small photographs and a drawing of 870,000 rectangles, some 50 MB.
bool make_huge_drawing(Desktop& desktop) {
  const fs::path folder = desktop.home() / "Desktop";
  fs::create_directories(folder);
  write_settings(desktop.home());
  desktop.run("convert -seed 7 -size 640x480 gradient:navy-orange -swirl 90 '" +
              (folder / "a-photo.jpg").string() + "' && convert -size 480x640 gradient:teal-white '" +
              (folder / "b-photo.jpg").string() + "'");
  std::ofstream out(folder / "c-rectangles.svg");
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3000\" height=\"2900\" viewBox=\"0 0 3000 "
         "2900\">\n";
  char line[96];
  for (unsigned i = 0; i < 870000; ++i) {
    const int n = std::snprintf(line, sizeof line,
                                "<rect x=\"%u\" y=\"%u\" width=\"3\" height=\"3\" fill=\"#%06x\"/>\n",
                                i % 1000 * 3, i / 1000 * 3, (i * 2654435761u) & 0xffffffu);
    out.write(line, n);
  }
  out << "</svg>\n";
  out.close();
  return out.good() && fs::exists(folder / "a-photo.jpg") && fs::exists(folder / "b-photo.jpg");
}

// The Desktop folder filled by a fixtures' script (`run`: "bash" or
// "python3"), with the settings.
bool make_from(Desktop& desktop, const std::string& run, const std::string& script) {
  write_settings(desktop.home());
  const std::string make = run + " " + VAMU_SOURCE_DIR + "/desktop/core/e2e/fixtures/" + script + " '" +
                           (desktop.home() / "Desktop").string() + "' >/dev/null 2>&1 && echo made";
  return desktop.run(make).find("made") != std::string::npos;
}

// The whole picture and the three cut short.
bool make_cut_pictures(Desktop& desktop) { return make_from(desktop, "bash", "make_cut_pictures.sh"); }

// Clicks "Desktop" in the welcome text; answers the file names of the cells
// once every tile is drawn and the bucket's caption holds `caption_has`.
nlohmann::json open_desktop(Session& page, const std::string& caption_has) {
  // The sheet is in the page, hidden, before the window shows it and starts
  // its log: a click on its hidden welcome text would make rows no log keeps.
  EXPECT_TRUE(eventually([&] {
    return page.script(
               "return [...document.querySelectorAll('.myWelcomeButton')].some((b) => b.textContent === "
               "'Desktop' && b.offsetParent !== null)") == true;
  })) << "no welcome text";
  page.script(
      "[...document.querySelectorAll('.myWelcomeButton')].find((b) => b.textContent === 'Desktop').click();"
      "return 0");
  nlohmann::json cells;
  EXPECT_TRUE(eventually(
      [&] {
        cells = page.script(
            "const cells = [...document.querySelectorAll('[data-path]')];"
            "const drawn = (cell) => { const tile = cell.querySelector('canvas, img');"
            "  return tile !== null && tile.hasAttribute('style') };"
            "const caption = document.querySelector('.myBucketCaption');"
            "return cells.length > 0 && cells.every(drawn) && caption.textContent.includes(" +
            nlohmann::json(caption_has).dump() +
            ") ? cells.map((c) => c.dataset.path.split('/').pop()) : null");
        return cells.is_array();
      },
      90s))
      << page.script("return document.querySelector('.mySheet')?.innerText ?? 'no sheet'");
  return cells;
}

// The one visible window titled `title`, or "".
std::string window_titled(Desktop& desktop, const std::string& title) {
  std::vector<std::string> windows;
  eventually([&] { return (windows = desktop.visible_windows(title)).size() == 1; });
  return windows.size() == 1 ? windows[0] : std::string();
}

// Puts the named picture on the light table with a double click on its cell.
void open_on_the_table(Session& page, const std::string& name) {
  page.script("document.querySelector('[data-path$=\"/" + name +
              "\"]').dispatchEvent(new MouseEvent('dblclick', {bubbles: true})); return 0");
}

// What the table's card shows once it shows the named picture: {placeholder:
// whether it is the placeholder picture, caption: the caption's text}, or
// null before.
nlohmann::json table_shows(Session& page, const std::string& name) {
  return page.script(
      "const card = document.querySelector('.myCard');"
      "const shown = card && [...card.querySelectorAll('.myImage')].find((e) => e.style.display === 'block');"
      "const caption = document.querySelector('.myCaption')?.textContent ?? '';"
      "if (!shown || !caption.split('\\n')[0].endsWith('/" +
      name +
      "')) return null;"
      "return {placeholder: (shown.getAttribute('src') ?? '').startsWith('data:image/svg+xml'), caption}");
}

// A script expression for the light table's shown picture element.
const std::string shown_on_the_table =
    "[...document.querySelectorAll('.myCard .myImage')].find((e) => e.style.display === 'block')";

// A script expression for the canvas of the named picture's tile.
std::string tile_canvas(const std::string& name) {
  return "document.querySelector('[data-path$=\"/" + name + "\"] canvas')";
}

struct Colour {
  int r = -1, g = -1, b = -1, a = -1;
};

std::ostream& operator<<(std::ostream& out, const Colour& c) {
  return out << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// The average colour of one row of pixels of a canvas (`canvas`, a script
// expression) at each fraction of its height, from the top; none when it is
// no canvas with pixels.
std::vector<Colour> row_colours(Session& page, const std::string& canvas, const std::vector<double>& at) {
  const auto rows =
      page.script("const c = " + canvas +
                  "; if (!c || c.tagName !== 'CANVAS' || c.width === 0) return null;"
                  "const context = c.getContext('2d');"
                  "return " +
                  nlohmann::json(at).dump() +
                  ".map((f) => { const d = context.getImageData(0, Math.min(c.height - 1, "
                  "Math.floor(c.height * f)), c.width, "
                  "1).data;"
                  "  const sum = [0, 0, 0, 0]; for (let i = 0; i < d.length; i += 1) sum[i % 4] += d[i];"
                  "  return sum.map((s) => Math.round(s / c.width)) })");
  std::vector<Colour> colours;
  if (!rows.is_array()) return colours;
  for (const auto& row : rows) colours.push_back({row[0], row[1], row[2], row[3]});
  return colours;
}

// The photographs' gradient runs from navy at the top to orange at the
// bottom; what a decoder makes of rows a file no longer holds is grey.
bool navy(const Colour& c) { return c.a == 255 && c.b > c.r + 40; }
bool orange(const Colour& c) { return c.a == 255 && c.r > c.b + 100; }
bool more_red_than_blue(const Colour& c) { return c.a == 255 && c.r > c.b + 30; }
bool grey(const Colour& c) {
  return c.a == 255 && std::abs(c.r - 128) < 16 && std::abs(c.g - 128) < 16 && std::abs(c.b - 128) < 16;
}

// The notes of the log's refused thumb rows, by file name.
std::map<std::string, std::string> refusals_in(const std::string& log) {
  std::map<std::string, std::string> refusals;
  const std::regex row(" thumb +- +- +- +refused +- +- +- +- +- +- +- +- +(/[^ ]*/([^/ ]+)) +(.*)");
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, row)) refusals[match[2]] = match[3];
  }
  return refusals;
}

TEST(SheetLimits,
     a_drawing_of_870000_rectangles_leaves_the_sheet_and_the_table_answering_and_the_web_process_small) {
  Desktop desktop;
  NEED(desktop);
  ASSERT_TRUE(make_huge_drawing(desktop));
  ASSERT_GT(fs::file_size(desktop.home() / "Desktop" / "c-rectangles.svg"), 45 * mebibyte);
  Session page(desktop, {});
  NEED(page);
  PeakResident peak(page);

  ASSERT_EQ(open_desktop(page, "(1 did not load)"),
            nlohmann::json::parse(R"(["a-photo.jpg", "b-photo.jpg"])"));
  const std::string window = window_titled(desktop, "Desktop");
  ASSERT_FALSE(window.empty()) << "no window titled Desktop";

  // s switches the sheet to the settings view (titled "Settings"): the page
  // still answers keys. How soon is bench/sheet_keys's to measure, beside
  // the same sheet without the drawing; a bound on it here failed on a busy
  // machine.
  desktop.run("xdotool windowactivate --sync " + window);
  const auto pressed = std::chrono::steady_clock::now();
  desktop.run("xdotool key s");
  EXPECT_TRUE(eventually([&] { return desktop.visible_windows("Settings").size() == 1; }))
      << "s was never answered";
  const auto answered =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
  std::cout << "s answered in " << answered.count() << " ms\n";
  desktop.run("xdotool key s");
  ASSERT_FALSE(window_titled(desktop, "Desktop").empty()) << "s did not return to the sheet";

  // On the table the drawing, held beside the photographs, is the placeholder.
  open_on_the_table(page, "b-photo.jpg");
  ASSERT_TRUE(eventually([&] { return table_shows(page, "b-photo.jpg").is_object(); }))
      << "the table never showed";
  desktop.run("xdotool key Next");
  nlohmann::json drawing;
  EXPECT_TRUE(eventually([&] { return (drawing = table_shows(page, "c-rectangles.svg")).is_object(); }))
      << "Page Down was never answered";
  EXPECT_EQ(drawing["placeholder"], true) << drawing.dump();
  const std::uint64_t most = peak.end();
  std::cout << "the web processes held at most " << most / mebibyte << " MB\n";
  EXPECT_LT(most, 1536 * mebibyte) << "the web processes held more than 1.5 GB";

  // Escape closes the window from the table, handing the page's lines down.
  desktop.run("xdotool key Escape");
  std::string log;
  EXPECT_TRUE(eventually([&] { return (log = desktop.exit_log()).find(" bucket ") != std::string::npos; }))
      << "no log with a bucket row";
  EXPECT_EQ(refusals_in(log),
            (std::map<std::string, std::string>{
                {"c-rectangles.svg", "thumbnail: " + (desktop.home() / "Desktop" / "c-rectangles.svg").string() +
                                         ": too large to draw, 50 MB: drawings are drawn up to 4 MB"}}))
      << log;
}

TEST(SheetLimits,
     pictures_cut_short_show_the_rows_they_hold_and_a_jpeg_of_little_more_than_its_header_does_not_load) {
  Desktop desktop;
  NEED(desktop);
  ASSERT_TRUE(make_cut_pictures(desktop));
  Session page(desktop, {});
  NEED(page);

  // The JPEG cut after 40,000 bytes and the PNG cut in half hold rows; the
  // JPEG of its first 600 bytes holds not one row of its picture.
  EXPECT_EQ(open_desktop(page, "(1 did not load)"),
            nlohmann::json::parse(R"(["a-whole.jpg", "b-cut.jpg", "c-cut.png"])"));

  // On the table the two that hold rows show them at their own size; the
  // header is the placeholder, with no picture size in its caption.
  open_on_the_table(page, "a-whole.jpg");
  nlohmann::json whole;
  ASSERT_TRUE(eventually([&] { return (whole = table_shows(page, "a-whole.jpg")).is_object(); }))
      << "the table never showed";
  EXPECT_EQ(whole["placeholder"], false);
  EXPECT_NE(as<std::string>(whole["caption"]).find("640 \u00d7 480"), std::string::npos) << whole.dump();
  const std::pair<std::string, std::string> shown[] = {
      {"b-cut.jpg", "2000 \u00d7 1500"}, {"c-cut.png", "400 \u00d7 300"}, {"d-header.jpg", ""}};
  for (const auto& [name, size] : shown) {
    SCOPED_TRACE(name);
    desktop.run("xdotool key Next");
    nlohmann::json cut;
    ASSERT_TRUE(eventually([&] { return (cut = table_shows(page, name)).is_object(); })) << "no flip";
    EXPECT_EQ(cut["placeholder"], size.empty()) << cut.dump();
    const std::string caption = as<std::string>(cut["caption"]);
    if (size.empty()) {
      EXPECT_EQ(caption.find("\u00d7"), std::string::npos) << cut.dump();
    } else {
      EXPECT_NE(caption.find(size), std::string::npos) << cut.dump();
    }
  }

  desktop.run("xdotool key Escape");
  std::string log;
  EXPECT_TRUE(eventually([&] { return (log = desktop.exit_log()).find(" bucket ") != std::string::npos; }))
      << "no log with a bucket row";
  const auto refusals = refusals_in(log);
  ASSERT_EQ(refusals.size(), 1u) << log;
  EXPECT_TRUE(refusals.begin()->second.starts_with("the engine drew nothing of it (thumbnail: ")) << log;
  EXPECT_EQ(refusals.begin()->first, "d-header.jpg") << log;
}

TEST(SheetLimits,
     photographs_cut_short_show_their_upper_part_on_the_sheet_and_the_table_and_random_bytes_do_not_load) {
  Desktop desktop;
  NEED(desktop);
  ASSERT_TRUE(make_from(desktop, "bash", "make_cut_photographs.sh"));
  Session page(desktop, {});
  NEED(page);

  EXPECT_EQ(open_desktop(page, "(1 did not load)"),
            nlohmann::json::parse(R"(["a-cut-end.jpg", "b-cut-tenth.jpg", "b-restarts-damaged.jpg"])"));
  // Each tile shows the gradient from the top; the one missing its last
  // tenth ends in the decoder's grey where its bytes end, and the one with
  // restart markers goes on past its damaged stretch down to its cut.
  const std::vector<double> at = {0.1, 0.5, 0.85, 0.98};
  const auto end = row_colours(page, tile_canvas("a-cut-end.jpg"), at);
  ASSERT_EQ(end.size(), 4u) << "no tile canvas for a-cut-end.jpg";
  EXPECT_TRUE(navy(end[0]) && more_red_than_blue(end[1]) && orange(end[2]) && orange(end[3]))
      << end[0] << " " << end[1] << " " << end[2] << " " << end[3];
  const auto tenth = row_colours(page, tile_canvas("b-cut-tenth.jpg"), at);
  ASSERT_EQ(tenth.size(), 4u) << "no tile canvas for b-cut-tenth.jpg";
  EXPECT_TRUE(navy(tenth[0]) && more_red_than_blue(tenth[1]) && grey(tenth[3]))
      << tenth[0] << " " << tenth[1] << " " << tenth[3];
  const std::vector<double> past_the_damage = {0.1, 0.6, 0.9};
  const auto restarts = row_colours(page, tile_canvas("b-restarts-damaged.jpg"), past_the_damage);
  ASSERT_EQ(restarts.size(), 3u) << "no tile canvas for b-restarts-damaged.jpg";
  EXPECT_TRUE(navy(restarts[0]) && more_red_than_blue(restarts[1]) && grey(restarts[2]))
      << restarts[0] << " " << restarts[1] << " " << restarts[2];

  // The table shows each at its own size, drawn the same way; the random
  // bytes are the placeholder.
  open_on_the_table(page, "a-cut-end.jpg");
  nlohmann::json shown;
  ASSERT_TRUE(eventually([&] { return (shown = table_shows(page, "a-cut-end.jpg")).is_object(); }))
      << "the table never showed";
  EXPECT_EQ(shown["placeholder"], false);
  EXPECT_NE(as<std::string>(shown["caption"]).find("4000 \u00d7 3000"), std::string::npos) << shown.dump();
  const auto card_end = row_colours(page, shown_on_the_table, at);
  ASSERT_EQ(card_end.size(), 4u) << "the table shows no canvas for a-cut-end.jpg";
  EXPECT_TRUE(navy(card_end[0]) && more_red_than_blue(card_end[1]) && orange(card_end[3]))
      << card_end[0] << " " << card_end[1] << " " << card_end[3];

  desktop.run("xdotool key Next");
  ASSERT_TRUE(eventually([&] { return (shown = table_shows(page, "b-cut-tenth.jpg")).is_object(); }))
      << "no flip";
  EXPECT_EQ(shown["placeholder"], false);
  EXPECT_NE(as<std::string>(shown["caption"]).find("4000 \u00d7 3000"), std::string::npos) << shown.dump();
  const auto card_tenth = row_colours(page, shown_on_the_table, at);
  ASSERT_EQ(card_tenth.size(), 4u) << "the table shows no canvas for b-cut-tenth.jpg";
  EXPECT_TRUE(navy(card_tenth[0]) && grey(card_tenth[3])) << card_tenth[0] << " " << card_tenth[3];

  desktop.run("xdotool key Next");
  ASSERT_TRUE(eventually([&] { return (shown = table_shows(page, "b-restarts-damaged.jpg")).is_object(); }))
      << "no flip";
  EXPECT_EQ(shown["placeholder"], false);
  EXPECT_NE(as<std::string>(shown["caption"]).find("4000 \u00d7 3000"), std::string::npos) << shown.dump();
  const auto card_restarts = row_colours(page, shown_on_the_table, past_the_damage);
  ASSERT_EQ(card_restarts.size(), 3u) << "the table shows no canvas for b-restarts-damaged.jpg";
  EXPECT_TRUE(navy(card_restarts[0]) && more_red_than_blue(card_restarts[1]) && grey(card_restarts[2]))
      << card_restarts[0] << " " << card_restarts[1] << " " << card_restarts[2];

  desktop.run("xdotool key Next");
  ASSERT_TRUE(eventually([&] { return (shown = table_shows(page, "c-random.jpg")).is_object(); }))
      << "no flip";
  EXPECT_EQ(shown["placeholder"], true) << shown.dump();

  desktop.run("xdotool key Escape");
  std::string log;
  EXPECT_TRUE(eventually([&] { return (log = desktop.exit_log()).find(" bucket ") != std::string::npos; }))
      << "no log with a bucket row";
  const auto refusals = refusals_in(log);
  EXPECT_EQ(refusals.size(), 1u) << log;
  EXPECT_EQ(refusals.count("c-random.jpg"), 1u) << log;
  EXPECT_NE(log.find("drawn by the core: the engine drew nothing of it"), std::string::npos) << log;
}

TEST(SheetLimits, damaged_bitmaps_are_drawn_as_the_core_reads_them_never_passed_off_blank) {
  Desktop desktop;
  NEED(desktop);
  ASSERT_TRUE(make_from(desktop, "python3", "make_damaged_bitmaps.py"));
  Session page(desktop, {});
  NEED(page);

  // The engine draws nothing of any of the damaged ones. The core draws
  // them all, as the desktop's own decoder does: runs that go past the
  // picture, indices past the palette, and runs that end early as far as
  // they reached.
  const auto cells = open_desktop(page, "Images 1 through 8 of 8");
  EXPECT_EQ(cells, nlohmann::json::parse(R"(["badrle.bmp", "badrle4.bmp", "badrle4bis.bmp", "badrle4ter.bmp",
    "badrlebis.bmp", "badrleter.bmp", "pal8badindex.bmp", "whole-rle8.bmp"])"));
  // Each tile shows its stripes, red on the left and blue beside it, as far
  // as its runs reached (the bottom half of those that moved out or ended
  // early).
  for (const auto& cell : cells) {
    const std::string name = cell;
    const auto counts = page.script(
        "const c = " + tile_canvas(name) +
        "; if (!c || c.width === 0) return null;"
        "const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data; let red = 0, blue = 0;"
        "for (let i = 0; i < d.length; i += 4) { if (d[i + 3] < 200) continue;"
        "  if (d[i] > 150 && d[i + 1] < 90 && d[i + 2] < 90) red += 1;"
        "  if (d[i + 2] > 150 && d[i] < 90 && d[i + 1] < 90) blue += 1 }"
        "return [red, blue, c.width * c.height]");
    ASSERT_TRUE(counts.is_array()) << name << " has no canvas";
    const int eighth = counts[2].get<int>() / 8;
    EXPECT_GE(counts[0].get<int>(), eighth) << name << " shows no red stripe: " << counts.dump();
    EXPECT_GE(counts[1].get<int>(), eighth) << name << " shows no blue stripe: " << counts.dump();
  }

  ASSERT_EQ(page.close_through_the_page(), "");
  std::string log;
  EXPECT_TRUE(eventually([&] { return (log = desktop.exit_log()).find(" bucket ") != std::string::npos; }))
      << "no log with a bucket row";
  EXPECT_TRUE(refusals_in(log).empty()) << log;
}

}  // namespace
}  // namespace e2e
