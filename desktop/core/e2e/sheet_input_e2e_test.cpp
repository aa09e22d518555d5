// The contact sheet's keys in the real program: its scroll keys move it as
// soon as a page shows, on the next page, and again when it comes back from
// the light table, with no click on the sheet first.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>

#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

constexpr int drawings = 160;

// Two pages, each far taller than the window: one bucket of drawings in the
// home's Desktop folder, and the next in a folder inside it.
void make_tall_desktop(const fs::path& home) {
  for (const fs::path& folder : {home / "Desktop", home / "Desktop" / "more"}) {
    fs::create_directories(folder);
    for (int i = 0; i < drawings; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "d%03d.svg", i);
      std::ofstream(folder / name)
          << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"200\">"
             "<rect width=\"300\" height=\"200\" fill=\"#369\"/></svg>\n";
    }
  }
  std::ofstream(home / "vamu.toml") << "[sheet]\nbuckets = 1\n";
}

struct Scroll {
  double top = 0;   // the sheet's scrollTop
  double most = 0;  // the largest scrollTop it can have
};

Scroll sheet_scroll(Session& page) {
  const nlohmann::json at = page.script(
      "const s = document.querySelector('.mySheet'); return [s.scrollTop, s.scrollHeight - s.clientHeight]");
  return {at[0].get<double>(), at[1].get<double>()};
}

// Where the sheet stops once a smooth scroll has run its course.
double resting_top(Session& page) {
  double top = sheet_scroll(page).top;
  eventually(
      [&] {
        const double before = top;
        std::this_thread::sleep_for(200ms);
        top = sheet_scroll(page).top;
        return top == before;
      },
      10s);
  return top;
}

// What has the keyboard focus in the page, as tag.class.
std::string focused(Session& page) {
  return page.script(
      "const e = document.activeElement; return e ? `${e.tagName}.${e.className}` : 'nothing'");
}

bool view_shown(Session& page, const std::string& view) {
  return page.script("return getComputedStyle(document.querySelector('[data-view=\"" + view +
                     "\"]')).display") != "none";
}

TEST(SheetInput, the_scroll_keys_move_the_sheet_as_soon_as_a_page_shows_and_after_the_table) {
  Desktop desktop;
  if (desktop.ready()) make_tall_desktop(desktop.home());
  Session page(desktop, {});
  NEED(page);
  std::string window;
  ASSERT_TRUE(eventually([&] {
    const auto windows = desktop.visible_windows("Vamu");
    if (windows.size() == 1) window = windows.front();
    return !window.empty();
  })) << desktop.launch_logs();
  const auto press = [&](const std::string& key) {
    desktop.run("xdotool windowactivate --sync " + window + " key --clearmodifiers " + key);
  };

  // The welcome text's Desktop, clicked as a person would: the button that
  // takes the focus makes way for the page.
  nlohmann::json button;
  ASSERT_TRUE(eventually([&] {
    button = page.script(
        "const b = [...document.querySelectorAll('.myWelcomeButton')].find((b) => b.textContent === "
        "'Desktop');"
        "if (!b) return null; const r = b.getBoundingClientRect();"
        "return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]");
    return button.is_array();
  })) << "no welcome text";
  desktop.run("xdotool windowactivate --sync " + window + " mousemove --window " + window + " " +
              button[0].dump() + " " + button[1].dump() + " click 1");
  ASSERT_TRUE(eventually([&] {
    return page.script("return document.querySelectorAll('[data-path]').length") == drawings &&
           sheet_scroll(page).most > 1000;
  })) << page.script("return document.querySelector('.mySheet').innerText.slice(0, 400)")
      << " with the sheet scrolling by " << sheet_scroll(page).most;

  // Each key from where the one before left the sheet.
  for (const std::string key : {"Down", "Next", "space"}) {
    const double before = resting_top(page);
    press(key);
    EXPECT_TRUE(eventually([&] { return sheet_scroll(page).top > before; }, 10s))
        << key << " left the sheet at " << sheet_scroll(page).top << " of " << sheet_scroll(page).most
        << "; the focus is on " << focused(page);
  }
  press("End");
  EXPECT_TRUE(eventually(
      [&] {
        const Scroll at = sheet_scroll(page);
        return std::abs(at.top - at.most) <= 1;
      },
      10s))
      << "End left the sheet at " << sheet_scroll(page).top << " of " << sheet_scroll(page).most;

  // The next page, from the button at the bottom: it turns off while that
  // page is found.
  nlohmann::json next;
  ASSERT_TRUE(eventually([&] {
    next = page.script(
        "const b = document.querySelectorAll('.myPagerBar')[1]?.querySelectorAll('button')[1];"
        "if (!b || b.disabled) return null; const r = b.getBoundingClientRect();"
        "return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]");
    return next.is_array();
  })) << "no next page on offer";
  desktop.run("xdotool windowactivate --sync " + window + " mousemove --window " + window + " " +
              next[0].dump() + " " + next[1].dump() + " click 1");
  const std::string more = (desktop.home() / "Desktop" / "more").string();
  ASSERT_TRUE(eventually([&] {
    return page.script("return document.querySelectorAll('[data-path]').length") == drawings &&
           page.script("return document.querySelector('[data-path]').dataset.path.startsWith(" +
                       nlohmann::json(more + "/").dump() + ")") == true &&
           sheet_scroll(page).most > 1000;
  })) << "the next page never showed";
  {
    const double before = resting_top(page);
    press("Next");
    EXPECT_TRUE(eventually([&] { return sheet_scroll(page).top > before; }, 10s))
        << "on the next page, Page Down left the sheet at " << sheet_scroll(page).top << "; the focus is on "
        << focused(page);
  }

  // To the light table and back, with no click on the sheet.
  page.script(
      "document.querySelector('[data-path]').dispatchEvent(new MouseEvent('dblclick', {bubbles: true})); "
      "return 0");
  ASSERT_TRUE(eventually([&] { return view_shown(page, "Table"); })) << "the table never showed";
  page.script(
      "await window.vamu.shell('automation.emit', {event: 'menu', payload: 'menu-fullscreen'}); return 0");
  ASSERT_TRUE(eventually([&] { return view_shown(page, "Sheet") && !view_shown(page, "Table"); }))
      << "the sheet never came back";

  press("Home");
  EXPECT_TRUE(eventually([&] { return sheet_scroll(page).top == 0; }, 10s))
      << "back from the table, Home left the sheet at " << sheet_scroll(page).top;
  const double top = resting_top(page);
  press("Next");
  EXPECT_TRUE(eventually([&] { return sheet_scroll(page).top > top; }, 10s))
      << "back from the table, Page Down left the sheet at " << sheet_scroll(page).top << " of "
      << sheet_scroll(page).most;
  press("End");
  EXPECT_TRUE(eventually(
      [&] {
        const Scroll at = sheet_scroll(page);
        return at.most > 1000 && std::abs(at.top - at.most) <= 1;
      },
      10s))
      << "back from the table, End left the sheet at " << sheet_scroll(page).top << " of "
      << sheet_scroll(page).most;
}

}  // namespace
}  // namespace e2e
