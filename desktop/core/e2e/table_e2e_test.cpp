// The quick-look preview and the light table in the real program: where the
// preview window opens, the table taking over exactly where it stood, a
// picture that fails, the gamma filter on the screen, a flip past the end,
// and a picture opened by a link.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "desktop/core/e2e/drag.h"
#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

struct Rectangle {
  double x = 0, y = 0, width = 0, height = 0;
};

std::ostream& operator<<(std::ostream& out, const Rectangle& r) {
  return out << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}

bool near(const Rectangle& a, const Rectangle& b, double within) {
  return std::abs(a.x - b.x) <= within && std::abs(a.y - b.y) <= within && std::abs(a.width - b.width) <= within &&
         std::abs(a.height - b.height) <= within;
}

Rectangle rectangle_of(const nlohmann::json& value) {
  if (!value.is_object() || !value.contains("width")) return {};
  return {value["x"].get<double>(), value["y"].get<double>(), value["width"].get<double>(),
          value["height"].get<double>()};
}

// One coordinate of the preview window: centred in the larger of the two
// parts the cursor divides the axis into, kept inside the work area.
double place_beside(double start, double length, double size, double c) {
  const double end = start + length;
  const double at = std::min(std::max(c, start), end);
  const auto [from, to] = end - at >= at - start ? std::pair{at, end} : std::pair{start, at};
  return std::round(std::max(start, std::min((from + to) / 2 - size / 2, end - size)));
}

Rectangle natural_placement(double width, double height, const Rectangle& work, double cursor_x, double cursor_y) {
  const double scale = std::min({work.width / width, work.height / height, 2.0});
  const double w = std::round(width * scale);
  const double h = std::round(height * scale);
  return {place_beside(work.x, work.width, w, cursor_x), place_beside(work.y, work.height, h, cursor_y), w, h};
}

// The desktop's work area as the window manager publishes it.
Rectangle work_area(const Desktop& desktop) {
  Rectangle work{0, 0, 1920, 1080};
  const std::string text = desktop.run("xprop -root _NET_WORKAREA");
  const auto equals = text.find('=');
  if (equals != std::string::npos) {
    std::sscanf(text.c_str() + equals + 1, " %lf, %lf, %lf, %lf", &work.x, &work.y, &work.width, &work.height);
  }
  return work;
}

// The window manager's frame around a window: left, right, top, bottom.
std::array<int, 4> frame_extents(const Desktop& desktop, const std::string& id) {
  std::array<int, 4> extents{-1, -1, -1, -1};
  const std::string text = desktop.run("xprop -id " + id + " _NET_FRAME_EXTENTS");
  const auto equals = text.find('=');
  if (equals != std::string::npos) {
    std::sscanf(text.c_str() + equals + 1, " %d, %d, %d, %d", &extents[0], &extents[1], &extents[2], &extents[3]);
  }
  return extents;
}

// Where X shows a window's client area.
Rectangle client_area(const Desktop& desktop, const std::string& id) {
  const std::string text = desktop.run("xwininfo -id " + id);
  const auto number = [&](const char* label) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(std::string(label) + ":\\s+(-?[0-9]+)"))) return 0.0;
    return std::stod(m[1]);
  };
  return {number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height")};
}

// Clicks the middle of a window.
void click_middle(const Desktop& desktop, const std::string& id) {
  const Rectangle area = client_area(desktop, id);
  desktop.run("xdotool mousemove --sync " + std::to_string(int(area.x + area.width / 2)) + " " +
              std::to_string(int(area.y + area.height / 2)) + " click 1");
}

// A screen pixel's grey level, from a screenshot of the whole display.
int grey_at(const Desktop& desktop, const fs::path& shot, int x, int y) {
  desktop.run("import -window root " + shot.string());
  const std::string level = desktop.run("convert " + shot.string() + " -format '%[fx:int(255*p{" + std::to_string(x) +
                                        "," + std::to_string(y) + "}.g+0.5)]' info:");
  return level.empty() ? -1 : std::atoi(level.c_str());
}

// A desktop with the test pictures in ~/Pictures, the log on, a sheet of
// that one folder, and the pointer parked where the preview is placed
// beside it.
struct Pictures {
  Desktop desktop;
  fs::path folder;
  double cursor_x = 300, cursor_y = 200;

  Pictures() {
    if (!desktop.ready()) return;
    folder = desktop.home() / "Pictures";
    desktop.run("bash " VAMU_SOURCE_DIR "/desktop/core/e2e/fixtures/make_pictures.sh " + folder.string() + " 2>&1");
    std::ofstream(desktop.home() / "vamu.toml") << "[sheet]\nbuckets = 1\n\n[log]\nrecord = true\n";
    desktop.run("xdotool mousemove " + std::to_string(int(cursor_x)) + " " + std::to_string(int(cursor_y)));
  }

  std::string path(const std::string& name) const { return (folder / name).string(); }

  // The log the program wrote when it ended.
  std::string log() const { return desktop.exit_log(); }
};

// The program's one visible window, once it shows.
std::string shown_window(const Desktop& desktop) {
  std::string id;
  eventually([&] {
    std::istringstream lines(desktop.run("xdotool search --onlyvisible --class vamu 2>/dev/null"));
    std::getline(lines, id);
    return !id.empty();
  });
  return id;
}

Rectangle frame_of(Session& page) {
  return rectangle_of(page.invoke("window_frame")["value"]);
}

// Waits until the light table fills the screen with a picture on its card,
// and answers the card's rectangle in the page.
Rectangle table_card(Session& page) {
  nlohmann::json card;
  eventually([&] {
    card = page.script(
        "const card = document.querySelector('.myCard');"
        "const shown = card && [...card.querySelectorAll('.myImage')].some((e) => e.style.display === 'block');"
        "if (!shown || innerWidth !== screen.width || innerHeight !== screen.height) return null;"
        "const r = card.getBoundingClientRect(); return {x: r.x, y: r.y, width: r.width, height: r.height}");
    return card.is_object() && card.contains("width");
  });
  return rectangle_of(card);
}

TEST(Preview, a_picture_opens_borderless_at_its_natural_placement_and_a_click_lays_the_card_exactly_there) {
  Pictures pictures;
  NEED(pictures.desktop);
  Session page(pictures.desktop, {pictures.path("b-drawing.png")});
  NEED(page);
  const std::string window = shown_window(pictures.desktop);
  ASSERT_FALSE(window.empty()) << pictures.desktop.launch_logs();

  // 400 x 300 grows to 2 css pixels a picture pixel, beside the cursor.
  const Rectangle expected =
      natural_placement(400, 300, work_area(pictures.desktop), pictures.cursor_x, pictures.cursor_y);
  Rectangle frame;
  EXPECT_TRUE(eventually([&] { return near(frame = frame_of(page), expected, 0); }))
      << frame << " instead of " << expected;
  EXPECT_EQ(frame_extents(pictures.desktop, window), (std::array<int, 4>{0, 0, 0, 0})) << "no decorations";

  pictures.desktop.run("xdotool mousemove --sync " + std::to_string(int(expected.x + expected.width / 2)) + " " +
                       std::to_string(int(expected.y + expected.height / 2)) + " click 1");
  const Rectangle card = table_card(page);
  EXPECT_TRUE(near(card, expected, 1)) << "the card lies at " << card << ", the preview stood at " << expected;
}

TEST(Preview, a_picture_that_fails_opens_a_decorated_sheet_sized_window_with_the_error_picture) {
  Pictures pictures;
  NEED(pictures.desktop);
  // Bytes that are no picture at all: the web view decodes a JPEG cut short
  // after its header as a blank picture of the header's size.
  std::ofstream(pictures.folder / "broken.jpg") << "not a picture\n";
  Session page(pictures.desktop, {pictures.path("broken.jpg")});
  NEED(page);
  const std::string window = shown_window(pictures.desktop);
  ASSERT_FALSE(window.empty()) << pictures.desktop.launch_logs();

  // 60% of the work area's width (under 16:9 of the height) by 85% of its height.
  const Rectangle work = work_area(pictures.desktop);
  const double height = std::round(work.height * 0.85);
  const double width = std::min(std::round(work.width * 0.6), std::round(height * 16 / 9));
  Rectangle frame;
  EXPECT_TRUE(eventually([&] {
    frame = frame_of(page);
    return frame.width == width && frame.height == height;
  })) << frame;
  EXPECT_TRUE(eventually([&] { return frame_extents(pictures.desktop, window)[2] > 0; })) << "decorated";
  // No picture of its own: the error picture and why, as the table shows them.
  EXPECT_EQ(page.script("const p = document.querySelector('.myPreview');"
                        "return p ? [...p.children].map((c) => c.className) : null"),
            nlohmann::json::array({"myPreviewFailure myMono"}));
}

TEST(Preview, the_gamma_filter_lightens_a_grey_picture_on_the_screen) {
  Pictures pictures;
  NEED(pictures.desktop);
  Session page(pictures.desktop, {pictures.path("h-grey.png")});
  NEED(page);
  const std::string window = shown_window(pictures.desktop);
  ASSERT_FALSE(window.empty()) << pictures.desktop.launch_logs();
  ASSERT_TRUE(eventually([&] {
    return page.script("const i = document.querySelector('.myPreview .myImage'); return Boolean(i && i.complete)") ==
           true;
  }));
  // The preview shows the picture whole and centred, so its middle is grey.
  const Rectangle area = client_area(pictures.desktop, window);
  const int x = int(area.x + area.width / 2);
  const int y = int(area.y + area.height / 2);
  const fs::path shots = pictures.desktop.home().parent_path();
  int before = -1;
  EXPECT_TRUE(eventually([&] { return std::abs((before = grey_at(pictures.desktop, shots / "before.png", x, y)) - 128) <= 2; }))
      << "grey " << before;
  pictures.desktop.run("xdotool windowactivate --sync " + window + " key g");
  // A gamma of 1.22 lifts 128 to about 145.
  int after = -1;
  EXPECT_TRUE(eventually([&] { return (after = grey_at(pictures.desktop, shots / "after.png", x, y)) >= 140; }))
      << "grey " << before << " became " << after;
  if (const char* keep = std::getenv("VAMU_E2E_SHOTS")) {
    fs::copy_file(shots / "before.png", fs::path(keep) / "gamma-before.png", fs::copy_options::overwrite_existing);
    fs::copy_file(shots / "after.png", fs::path(keep) / "gamma-after.png", fs::copy_options::overwrite_existing);
  }
}

TEST(Table, page_down_on_the_last_picture_logs_that_it_is_at_the_edge_and_a_double_click_returns_to_the_sheet) {
  Pictures pictures;
  NEED(pictures.desktop);
  {
    Session page(pictures.desktop, {pictures.path("h-grey.png")});
    NEED(page);
    const std::string window = shown_window(pictures.desktop);
    ASSERT_FALSE(window.empty()) << pictures.desktop.launch_logs();
    ASSERT_TRUE(eventually([&] {
      return page.script("const i = document.querySelector('.myPreview .myImage'); return Boolean(i && i.complete)") ==
             true;
    }));
    click_middle(pictures.desktop, window);
    ASSERT_GT(table_card(page).width, 0) << "the table never showed";
    pictures.desktop.run("xdotool key Next");
    // The second press of a double click starts no drag, even when the
    // pointer then moves (this web view counts it in pointerdown)...
    const auto placed = [&] { return page.script("return document.querySelector('.myCard').style.transform"); };
    const auto card_before = placed();
    pictures.desktop.run("xdotool mousemove --sync 700 500 click 1 sleep 0.05 mousedown 1 sleep 0.05 "
                         "mousemove --sync 800 600 sleep 0.05 mousemove --sync 900 700 mouseup 1");
    EXPECT_EQ(placed(), card_before) << "the second press dragged the plane";
    // ...and a double click goes back to the contact sheet.
    pictures.desktop.run("xdotool sleep 0.6 click --repeat 2 --delay 60 1");
    EXPECT_TRUE(eventually([&] {
      return page.script("return getComputedStyle(document.querySelector('[data-view=\"Sheet\"]')).display") != "none";
    })) << "the double click did not return to the sheet";
    // The page's own close hands its last lines down first, however busy
    // the machine is.
    const std::string unclosed = page.close_through_the_page();
    ASSERT_EQ(unclosed, "");
    EXPECT_TRUE(eventually([&] { return !pictures.log().empty(); })) << "no log was written at exit\n"
                                                                     << pictures.desktop.launch_logs();
  }
  const std::string log = pictures.log();
  for (const char* line : {"table: started", "table: at the edge, no flip"}) {
    EXPECT_NE(log.find(line), std::string::npos) << "the log written at exit lacks \"" << line << "\":\n"
                                                 << log;
  }
}

// A folder dropped on the light table once opened the folder around it: the
// title went to the product's name, the old picture stayed, PageDown flipped
// no more, and the sheet showed the parent. It opens as a chosen folder does.
TEST(Table, a_folder_dropped_on_the_table_opens_on_the_sheet) {
  Pictures pictures;
  NEED(pictures.desktop);
  const fs::path dropped = pictures.desktop.home() / "Dropped";
  fs::create_directories(dropped);
  pictures.desktop.run("convert -size 200x150 xc:'rgb(255,0,0)' " + (dropped / "one.png").string() +
                       " && convert -size 200x150 xc:'rgb(0,0,255)' " + (dropped / "two.png").string());
  ASSERT_TRUE(fs::exists(dropped / "two.png"));
  Session page(pictures.desktop, {pictures.path("h-grey.png")});
  NEED(page);
  const std::string window = shown_window(pictures.desktop);
  ASSERT_FALSE(window.empty()) << pictures.desktop.launch_logs();
  ASSERT_TRUE(eventually([&] {
    return page.script(
               "const i = document.querySelector('.myPreview .myImage'); return Boolean(i && i.complete)") ==
           true;
  }));
  click_middle(pictures.desktop, window);
  ASSERT_GT(table_card(page).width, 0) << "the table never showed";
  ASSERT_FALSE(pictures.desktop.visible_windows("h-grey.png").empty());

  drag_and_drop(pictures.desktop, "files '" + dropped.string() + "'", 1500, 100, 960, 540);
  EXPECT_TRUE(eventually([&] { return pictures.desktop.visible_windows("Dropped").size() == 1; }))
      << "the window is titled " << pictures.desktop.run("xdotool getwindowname " + window);
  EXPECT_TRUE(eventually([&] {
    return page.script(
               "const shown = (view) => "
               "getComputedStyle(document.querySelector(`[data-view=\"${view}\"]`)).display"
               " !== 'none';"
               "const captions = [...document.querySelectorAll('.myBucketCaption')].map((c) => "
               "c.textContent);"
               "return shown('Sheet') && !shown('Table') && captions.length > 0 && "
               "captions[0].includes('/Dropped')"
               " && document.querySelectorAll('[data-path]').length === 2") == true;
  })) << "the sheet does not show the dropped folder: "
      << described(page.script(
             "return [...document.querySelectorAll('.myBucketCaption')].map((c) => c.textContent)"));
  ASSERT_EQ(page.close_through_the_page(), "");
}

// The colour of a picture element (a script expression), drawn into one
// pixel: [R, G, B, A], or null when there is no such element.
nlohmann::json colour_of(Session& page, const std::string& element) {
  return page.script("const e = " + element +
                     "; if (!e) return null;"
                     "const c = document.createElement('canvas'); c.width = 1; c.height = 1;"
                     "const context = c.getContext('2d'); context.drawImage(e, 0, 0, 1, 1);"
                     "return [...context.getImageData(0, 0, 1, 1).data]");
}

// The shown picture's path (the caption's first line) and colour, once the
// light table shows a picture whose path ends with `name`; else null.
nlohmann::json table_picture(Session& page, const std::string& name) {
  const std::string shown =
      "[...document.querySelectorAll('.myCard .myImage')].find((e) => e.style.display === 'block')";
  const auto path = page.script(
      "const caption = document.querySelector('.myCaption')?.textContent ?? '';"
      "const path = caption.split('\\n')[0];"
      "return " +
      shown + " && path.endsWith('/" + name + "') ? path : null");
  if (!path.is_string()) return nullptr;
  return {{"path", path}, {"colour", colour_of(page, shown)}};
}

const nlohmann::json red = nlohmann::json::parse("[255, 0, 0, 255]");
const nlohmann::json green = nlohmann::json::parse("[0, 255, 0, 255]");

TEST(Table, a_picture_opened_by_a_link_shows_the_picture_it_leads_to_and_flips_go_on_from_there) {
  Desktop desktop;
  NEED(desktop);
  // a_red.png, b_green.png and link_to_green.png leading to b_green.png; and
  // a folder that holds nothing but a link to b_green.png.
  const fs::path folder = desktop.home() / "Pictures";
  const fs::path only_links = desktop.home() / "Links";
  fs::create_directories(folder);
  fs::create_directories(only_links);
  desktop.run("convert -size 200x150 xc:'rgb(255,0,0)' " + (folder / "a_red.png").string() +
              " && convert -size 200x150 xc:'rgb(0,255,0)' " + (folder / "b_green.png").string());
  fs::create_symlink("b_green.png", folder / "link_to_green.png");
  fs::create_symlink("../Pictures/b_green.png", only_links / "link_to_green.png");
  std::ofstream(desktop.home() / "vamu.toml") << "[log]\nrecord = true\n";
  ASSERT_TRUE(fs::exists(folder / "a_red.png") && fs::exists(folder / "b_green.png"));
  const std::string green_path = fs::canonical(folder / "b_green.png").string();

  for (const fs::path& link : {folder / "link_to_green.png", only_links / "link_to_green.png"}) {
    SCOPED_TRACE(link.string());
    Session page(desktop, {link.string()});
    NEED(page);
    const std::string window = shown_window(desktop);
    ASSERT_FALSE(window.empty()) << desktop.launch_logs();
    const std::string preview = "document.querySelector('.myPreview .myImage')";
    ASSERT_TRUE(eventually([&] {
      return page.script("const i = " + preview + "; return Boolean(i && i.complete)") == true;
    })) << "the preview never showed";
    EXPECT_EQ(colour_of(page, preview), green);

    // A click on the preview lays the table over it: the green picture, in
    // its own folder, where the red one comes before it.
    click_middle(desktop, window);
    nlohmann::json shown;
    ASSERT_TRUE(eventually([&] { return (shown = table_picture(page, "b_green.png")).is_object(); }))
        << "the table shows "
        << page.script("return document.querySelector('.myCaption')?.textContent ?? 'nothing'");
    EXPECT_EQ(shown["path"], green_path);
    EXPECT_EQ(shown["colour"], green);
    desktop.run("xdotool key Prior");
    ASSERT_TRUE(eventually([&] { return (shown = table_picture(page, "a_red.png")).is_object(); }))
        << "Page Up did not go on to a_red.png";
    EXPECT_EQ(shown["colour"], red);
    desktop.run("xdotool key Next");
    EXPECT_TRUE(eventually([&] { return table_picture(page, "b_green.png").is_object(); }))
        << "Page Down did not come back to b_green.png";
    ASSERT_EQ(page.close_through_the_page(), "");
  }
}

}  // namespace
}  // namespace e2e
