// The settings view in the real program: what a person types reaches the
// settings file at exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

// Scripts below put this between single quotes, so it must hold none itself.
const char* const images_field = "#setting-bucket-images";

TEST(SettingsView, an_entry_typed_into_images_in_a_bucket_is_in_the_settings_file_at_exit) {
  Desktop desktop;
  const fs::path settings = desktop.home() / "vamu.toml";
  {
    // The session lives in this inner block and ends before the last read of the file, while the
    // desktop and its home stay until the test returns.
    Session page(desktop, {});
    NEED(page);
    std::vector<std::string> windows;
    // Waiting for exactly one window is what makes windows[0] valid further down.
    ASSERT_TRUE(eventually([&] {
      windows = desktop.visible_windows("Vamu");
      return windows.size() == 1;
    }));
    // The menu's Settings item, as the shell would send it.
    page.script("await window.vamu.shell('automation.emit', {event: 'menu', payload: 'menu-settings'}); return 0");
    // The event's return does not show that the field is in the page yet, so its presence is
    // polled.
    ASSERT_TRUE(eventually([&] {
      return page.script(std::string("return document.querySelector('") + images_field + "') !== null") == true;
    })) << "the settings view shows";
    EXPECT_EQ(page.script(std::string("return document.querySelector('") + images_field + "').value"), "200");
    desktop.run("xdotool windowactivate --sync " + windows[0]);
    // select() marks the old "200", so the typed digits replace it instead of joining it.
    page.script(std::string("const field = document.querySelector('") + images_field +
                "'); field.focus(); field.select(); return 0");
    desktop.run("xdotool key --delay 50 1 5 0 Return");
    // With no active element the expression is undefined, not false, and the wait goes on.
    EXPECT_TRUE(eventually([&] {
      return page.script(std::string("return document.activeElement?.matches('") + images_field + "') === false") ==
             true;
    })) << "Enter leaves the field";
    EXPECT_EQ(page.script(std::string("return document.querySelector('") + images_field + "').value"), "150");
    // Pictures of the view are taken only when this variable names a folder; the checks do not
    // depend on them.
    if (const char* shots = std::getenv("VAMU_E2E_SHOTS")) {
      desktop.run(std::string("import -window root ") + shots + "/settings.png");
      page.script("document.querySelector('.types').scrollIntoView(); return 0");
      const auto chip = page.script(
          "const r = [...document.querySelectorAll('.chip')].find((c) => c.textContent === '.jpg').getBoundingClientRect();"
          "return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]");
      // The chip's middle, measured in the page, is used as a position relative to the window; the
      // pointer then rests there before the picture is taken.
      desktop.run("xdotool mousemove --window " + windows[0] + " " + chip[0].dump() + " " + chip[1].dump());
      std::this_thread::sleep_for(600ms);
      desktop.run(std::string("import -window root ") + shots + "/file-types.png");
    }
    page.close_window();
    // The space after 150 matters: without it, a value such as 1500 would match too.
    EXPECT_TRUE(eventually([&] { return read_file(settings).find("images = 150 ") != std::string::npos; }));
  }
  const std::string text = read_file(settings);
  // The line breaks on both sides pin the whole line, with the 200 the field showed at first kept
  // as the factory value.
  EXPECT_NE(text.find("\nimages = 150 # factory 200\n"), std::string::npos) << text;
}

// A number typed and the window closed before Enter: the entry counts, as
// it does when the field loses the focus.
TEST(SettingsView, a_number_typed_without_enter_is_in_the_settings_file_after_a_close) {
  const struct {
    const char* what;
    bool window_manager;
  } closes[] = {{"the window manager's close", true}, {"the web view's own close", false}};
  // Each way of closing gets its own desktop and home, so the second pass cannot find the 150 that
  // the first one wrote.
  for (const auto& close : closes) {
    Desktop desktop;
    const fs::path settings = desktop.home() / "vamu.toml";
    Session page(desktop, {});
    NEED(page);
    std::vector<std::string> windows;
    ASSERT_TRUE(eventually([&] {
      windows = desktop.visible_windows("Vamu");
      return windows.size() == 1;
    }));
    page.script("await window.vamu.shell('automation.emit', {event: 'menu', payload: 'menu-settings'}); return 0");
    ASSERT_TRUE(eventually([&] {
      return page.script(std::string("return document.querySelector('") + images_field + "') !== null") == true;
    })) << "the settings view shows";
    desktop.run("xdotool windowactivate --sync " + windows[0]);
    page.script(std::string("const field = document.querySelector('") + images_field +
                "'); field.focus(); field.select(); return 0");
    // No Return follows, unlike in the test above, so the entry is still being typed when the
    // window closes.
    desktop.run("xdotool key --delay 50 1 5 0");
    // The focus is checked along with the value: had the field lost it already, the entry would
    // have counted before the close and the test would show nothing about closing.
    ASSERT_TRUE(eventually([&] {
      return page.script(std::string("const field = document.querySelector('") + images_field +
                         "'); return field.value === '150' && document.activeElement === field") == true;
    })) << close.what << ": the number is in the field, which still has the focus";
    if (close.window_manager) {
      desktop.run("xdotool windowactivate --sync " + windows[0] + " key --clearmodifiers alt+F4");
    } else {
      page.close_window();
    }
    EXPECT_TRUE(eventually([&] { return read_file(settings).find("\nimages = 150 # factory 200\n") != std::string::npos; }))
        << close.what << ":\n" << read_file(settings);
  }
}

// Only a choice's control and its own words take a click: a click on the
// blank row far to the right of "XL" (once it picked XL) changes nothing.
TEST(SettingsView, a_click_beside_a_choice_leaves_the_setting_and_a_click_on_its_words_picks_it) {
  Desktop desktop;
  // The file is written before the session starts, so that the view opens on a choice that is
  // neither of the two clicked later.
  if (desktop.ready()) std::ofstream(desktop.home() / "vamu.toml") << "[thumbnail]\nbeam = \"Medium\"\n";
  Session page(desktop, {});
  NEED(page);
  std::vector<std::string> windows;
  ASSERT_TRUE(eventually([&] {
    windows = desktop.visible_windows("Vamu");
    return windows.size() == 1;
  }));
  page.script("await window.vamu.shell('automation.emit', {event: 'menu', payload: 'menu-settings'}); return 0");
  const std::string beams = "input[name=\"thumbnail.beam\"]";
  const auto chosen = [&] {
    // Gives null until a checked choice is in the page, so the wait below also covers the view's
    // opening.
    return page.script("return document.querySelector('" + beams + ":checked')?.value ?? null");
  };
  ASSERT_TRUE(eventually([&] { return chosen() == "Medium"; })) << "the settings view shows " << chosen();
  // Every change the page hears, in order.
  page.script("window.changes = []; document.querySelector('.settings').addEventListener('change', "
              "(e) => window.changes.push(e.target.value)); return 0");
  // A choice's words: their middle, their right edge, and the page's width.
  const auto words_of = [&](const std::string& value) {
    // The words are the element right after the input. The answer is four numbers: middle x,
    // middle y, right edge, page width.
    return page.script("const r = document.querySelector('" + beams + "[value=\"" + value +
                       "\"]').nextElementSibling.getBoundingClientRect();"
                       "return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2), "
                       "Math.round(r.right), innerWidth]");
  };
  const auto click = [&](int x, int y) {
    desktop.run("xdotool windowactivate --sync " + windows[0] + " mousemove --window " + windows[0] + " " +
                std::to_string(x) + " " + std::to_string(y) + " click 1");
  };

  const nlohmann::json xl = words_of("Xl");
  // A point 60 pixels in from the page's right edge, on the row of XL's words. With a page 1000
  // wide and words ending at 300, that is 940, well past the 500 the next line asks for.
  const int beside = xl[3].get<int>() - 60;
  // In a narrow window the point could fall on or near the words, and the click would then prove
  // nothing.
  ASSERT_GT(beside, xl[2].get<int>() + 200) << "no room beside the words: " << xl.dump();
  click(beside, xl[1]);
  // Clicks are taken in order: once Large's words have answered, the click
  // beside XL has had its turn.
  const nlohmann::json large = words_of("Large");
  click(large[0], large[1]);
  // Waiting for any change, not for Large itself, lets a wrong first change show up in the
  // comparison that follows.
  EXPECT_TRUE(eventually([&] { return page.script("return window.changes.length > 0") == true; }));
  // Had the click beside the words picked XL, the list would begin with "Xl"; the exact list also
  // rules out a change reported twice.
  EXPECT_EQ(page.script("return window.changes"), nlohmann::json::array({"Large"}));

  // The counterpart of the first click: same row, but on the words. It reuses the position
  // measured at the start, so the layout must not have moved since.
  click(xl[0], xl[1]);
  EXPECT_TRUE(eventually([&] { return chosen() == "Xl"; }))
      << chosen() << " after " << page.script("return window.changes");
}

}  // namespace
}  // namespace e2e
