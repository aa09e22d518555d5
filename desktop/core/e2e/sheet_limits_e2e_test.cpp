// Folders that once froze or misled the contact sheet and the light table in
// the real program: a drawing of 870,000 rectangles beside two photographs,
// and pictures cut short beside a whole one.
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

// The whole picture and the three cut short, from the fixtures' script.
bool make_cut_pictures(Desktop& desktop) {
  write_settings(desktop.home());
  const std::string make = std::string("bash ") + VAMU_SOURCE_DIR +
                           "/desktop/core/e2e/fixtures/make_cut_pictures.sh '" +
                           (desktop.home() / "Desktop").string() + "' >/dev/null 2>&1 && echo made";
  return desktop.run(make).find("made") != std::string::npos;
}

// Clicks "Desktop" in the welcome text; answers the file names of the cells
// once every tile is drawn and the bucket's caption holds `caption_has`.
nlohmann::json open_desktop(Session& page, const std::string& caption_has) {
  EXPECT_TRUE(eventually([&] {
    return page.script(
               "return [...document.querySelectorAll('.myWelcomeButton')].some((b) => b.textContent === "
               "'Desktop')") == true;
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
      "return {placeholder: shown.getAttribute('src').startsWith('data:image/svg+xml'), caption}");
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

  // s switches the sheet to the settings view (titled "Settings") at once.
  desktop.run("xdotool windowactivate --sync " + window);
  const auto pressed = std::chrono::steady_clock::now();
  desktop.run("xdotool key s");
  EXPECT_TRUE(eventually([&] { return desktop.visible_windows("Settings").size() == 1; }, 2s))
      << "s was not answered within 2 s";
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
  EXPECT_TRUE(eventually([&] { return (drawing = table_shows(page, "c-rectangles.svg")).is_object(); }, 5s))
      << "Page Down was not answered within 5 s";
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
                {"c-rectangles.svg", "too large to draw, 50 MB: drawings are drawn up to 4 MB"}}))
      << log;
}

TEST(SheetLimits,
     pictures_cut_short_are_counted_among_those_that_did_not_load_and_the_table_shows_no_empty_card) {
  Desktop desktop;
  NEED(desktop);
  ASSERT_TRUE(make_cut_pictures(desktop));
  Session page(desktop, {});
  NEED(page);

  EXPECT_EQ(open_desktop(page, "(3 did not load)"), nlohmann::json::parse(R"(["a-whole.jpg"])"));

  // On the table, each is the placeholder, with no picture size in its caption.
  open_on_the_table(page, "a-whole.jpg");
  nlohmann::json whole;
  ASSERT_TRUE(eventually([&] { return (whole = table_shows(page, "a-whole.jpg")).is_object(); }))
      << "the table never showed";
  EXPECT_EQ(whole["placeholder"], false);
  EXPECT_NE(as<std::string>(whole["caption"]).find("640 \u00d7 480"), std::string::npos) << whole.dump();
  for (const std::string name : {"b-cut.jpg", "c-cut.png", "d-header.jpg"}) {
    SCOPED_TRACE(name);
    desktop.run("xdotool key Next");
    nlohmann::json cut;
    ASSERT_TRUE(eventually([&] { return (cut = table_shows(page, name)).is_object(); })) << "no flip";
    EXPECT_EQ(cut["placeholder"], true) << cut.dump();
    EXPECT_EQ(as<std::string>(cut["caption"]).find("\u00d7"), std::string::npos) << cut.dump();
  }

  desktop.run("xdotool key Escape");
  std::string log;
  EXPECT_TRUE(eventually([&] { return (log = desktop.exit_log()).find(" bucket ") != std::string::npos; }))
      << "no log with a bucket row";
  const auto refusals = refusals_in(log);
  EXPECT_EQ(refusals.size(), 3u) << log;
  for (const auto& [name, note] : refusals) {
    EXPECT_TRUE(note.rfind("the engine drew nothing of it (thumbnail: ", 0) == 0) << name << ": " << note;
  }
}

}  // namespace
}  // namespace e2e
