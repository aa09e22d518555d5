// A picture that cannot be drawn says why in the real program: opened from
// the command line, the window shows the error picture and the reason rather
// than a blank window; double-clicked on the contact sheet after its file or
// folder has gone, the light table shows that picture's error picture and
// the reason rather than nothing at all, or another picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

const std::string missing_file = "could not be shown: No such file or directory (os error 2)";

// The program's one visible window, once it shows.
std::string the_window(const Desktop& desktop) {
  std::string id;
  eventually([&] {
    const auto windows = desktop.visible_windows("Vamu");
    if (windows.size() == 1) id = windows.front();
    return !id.empty();
  });
  return id;
}

// What the preview shows: its failure's reason, "picture" for a picture, or
// "" while it shows neither.
std::string preview_shows(Session& page) {
  const auto shown = page.script(
      "const failure = document.querySelector('.myPreview .myPreviewFailure');"
      "if (failure) {"
      "  const picture = failure.querySelector('img');"
      "  const drawn = picture.complete && picture.naturalWidth > 0 && picture.getBoundingClientRect().width > 0;"
      "  return (drawn ? '' : 'no error picture: ') + failure.querySelector('p').textContent;"
      "}"
      "return document.querySelector('.myPreview .myImage') ? 'picture' : ''");
  return shown.is_string() ? shown.get<std::string>() : described(shown);
}

TEST(ErrorPicture, a_picture_opened_from_the_command_line_that_cannot_be_drawn_says_why) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& file);
    const char* reason;  // the start of what the window says
  };
  const Case cases[] = {
      {"empty.jpg", [](const fs::path& file) { std::ofstream{file}; }, "could not be shown: "},
      {"text.png", [](const fs::path& file) { std::ofstream(file) << "these are words, not a picture\n"; },
       "could not be shown: "},
      // The first 3,000 bytes of a JPEG whose header is longer: no row of the
      // picture for the web view or the core to draw.
      {"header.jpg",
       [](const fs::path& file) {
         const std::string whole = file.string() + ".whole.jpg";
         const std::string comment(5000, 'x');
         if (std::system(("convert -size 640x480 gradient:navy-orange -set comment " + comment + " '" + whole +
                          "' && head -c 3000 '" + whole + "' > '" + file.string() + "' && rm '" + whole + "'")
                             .c_str()) != 0) {
           fs::remove(file);
         }
       },
       "could not be shown: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desktop desktop;
    if (!desktop.ready()) GTEST_SKIP() << desktop.why_not();
    const fs::path file = desktop.home() / c.name;
    c.make(file);
    if (!fs::exists(file)) GTEST_SKIP() << "ImageMagick is missing";
    Session page(desktop, {file.string()});
    NEED(page);
    ASSERT_FALSE(the_window(desktop).empty()) << desktop.launch_logs();
    std::string shown;
    EXPECT_TRUE(eventually([&] {
      shown = preview_shows(page);
      return shown.starts_with(c.reason);
    })) << shown;
    EXPECT_GT(shown.size(), std::string(c.reason).size()) << "with the reason";
  }
}

// A double click with real X input, on the thumbnail of `path`.
void double_click_thumbnail(Session& page, const Desktop& desktop, const std::string& window,
                            const std::string& path) {
  const auto at = page.script(
      "const tile = document.querySelector(`[data-path=${JSON.stringify(" + nlohmann::json(path).dump() +
      ")}]`); if (!tile) return null; tile.scrollIntoView({block: 'center'});"
      "const r = tile.getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 3)]");
  ASSERT_TRUE(at.is_array()) << described(at);
  desktop.run("xdotool windowactivate --sync " + window + " mousemove --window " + window + " " + at[0].dump() +
              " " + at[1].dump() + " click --repeat 2 --delay 60 1");
}

// What the light table's card shows: the caption when the error picture is
// on it, "picture" for a picture, "" before the table shows.
std::string table_shows(Session& page) {
  const auto shown = page.script(
      "const table = document.querySelector('[data-view=\"Table\"]');"
      "if (!table || getComputedStyle(table).display === 'none') return '';"
      "const image = [...document.querySelectorAll('.myCard .myImage')].find((i) => i.style.display === 'block');"
      "if (!image) return '';"
      "if (!(image.src || '').startsWith('data:image/svg+xml')) return 'picture';"
      "return document.querySelector('.myCaption').textContent");
  return shown.is_string() ? shown.get<std::string>() : described(shown);
}

TEST(ErrorPicture, a_double_clicked_thumbnail_whose_file_or_folder_went_shows_why_on_the_table) {
  struct Case {
    const char* what;
    const char* clicked;  // in Desktop
    void (*take_away)(const fs::path& desktop_folder);
  };
  const Case cases[] = {
      {"its file was deleted", "trip/b.jpg", [](const fs::path& d) { fs::remove(d / "trip" / "b.jpg"); }},
      {"its folder was renamed", "trip/b.jpg", [](const fs::path& d) { fs::rename(d / "trip", d / "trip, sorted"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desktop desktop;
    if (!desktop.ready()) GTEST_SKIP() << desktop.why_not();
    const fs::path folder = desktop.home() / "Desktop";
    fs::create_directories(folder / "trip");
    const std::string made = desktop.run(
        "cd '" + folder.string() +
        "' && convert -size 320x240 gradient:navy-orange first.jpg && convert -size 320x240 gradient:red-blue "
        "trip/a.jpg && convert -size 320x240 gradient:teal-white trip/b.jpg && echo made");
    if (made.find("made") == std::string::npos) GTEST_SKIP() << "ImageMagick is missing: " << made;
    Session page(desktop, {});
    NEED(page);
    const std::string window = the_window(desktop);
    ASSERT_FALSE(window.empty()) << desktop.launch_logs();
    page.script(
        "[...document.querySelectorAll('.myWelcomeButton')].find((b) => b.textContent === 'Desktop').click(); "
        "return 0");
    const std::string clicked = (folder / c.clicked).string();
    ASSERT_TRUE(eventually([&] {
      return page.script("return Boolean(document.querySelector(`[data-path=${JSON.stringify(" +
                         nlohmann::json(clicked).dump() + ")}] canvas`))") == true;
    })) << page.script("return document.querySelector('.mySheet').innerText.slice(0, 400)");

    c.take_away(folder);
    double_click_thumbnail(page, desktop, window, clicked);
    std::string shown;
    EXPECT_TRUE(eventually([&] {
      shown = table_shows(page);
      return !shown.empty();
    })) << "the table never showed";
    EXPECT_EQ(shown, clicked + "\n" + missing_file);
  }
}

}  // namespace
}  // namespace e2e
