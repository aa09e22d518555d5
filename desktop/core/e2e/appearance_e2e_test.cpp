// Light and dark in the real window: the page's prefers-color-scheme and
// palette, and what the screen shows of the page and of a file box, for a
// dark GTK theme and for a desktop portal that changes its mind.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

std::string shown_window(Desktop& desktop) {
  if (!eventually([&] { return desktop.visible_windows("Vamu").size() == 1; })) return {};
  return desktop.visible_windows("Vamu").front();
}

void settings_mode(Desktop& desktop, const std::string& mode) {
  std::ofstream(desktop.home() / "vamu.toml") << "[appearance]\nmode = \"" << mode << "\"\n";
}

// What the page says of its colour scheme: the media query and the paper
// colour the style sheet takes from it.
struct Scheme {
  bool dark = false;
  std::string paper;
  bool operator==(const Scheme&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Scheme& s) { return out << s.dark << " " << s.paper; }
const Scheme light{false, "#fff"};
const Scheme dark{true, "#282c33"};

Scheme scheme(Session& page) {
  const auto seen = page.script(
      "return [matchMedia('(prefers-color-scheme: dark)').matches,"
      " getComputedStyle(document.documentElement).getPropertyValue('--paper').trim()]");
  if (!seen.is_array() || seen.size() != 2 || !seen[0].is_boolean() || !seen[1].is_string()) return {};
  return {seen[0].get<bool>(), seen[1].get<std::string>()};
}

nlohmann::json set_theme(Session& page, const nlohmann::json& theme) {
  return page.script("try { await window.vamu.shell('window.set_theme', {theme: " + theme.dump() +
                     "}); return 'done' } catch (e) { return String(e) }");
}

// The mean grey of a window as the screen shows it, 0 black to 1 white.
double brightness(const Desktop& desktop, const std::string& window) {
  const std::string mean =
      desktop.run("import -window " + window +
                  " png:- 2>/dev/null | convert - -colorspace gray -format '%[fx:mean]' info:");
  return mean.empty() ? -1 : std::stod(mean);
}

// Whether a brightness is above or below a bound.
enum class Side { above, below };

bool on(Side side, double bound, double seen) { return side == Side::above ? seen > bound : seen < bound; }

// Waits until the window's brightness on the screen is on `side` of
// `bound`: a change of scheme reaches the screen a moment after the page.
testing::AssertionResult looks(const Desktop& desktop, const std::string& window, Side side, double bound) {
  double seen = -1;
  if (eventually([&] { return on(side, bound, seen = brightness(desktop, window)); })) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "the window's brightness stayed " << seen << ", not "
                                     << (side == Side::above ? "above " : "below ") << bound;
}

void shot(const Desktop& desktop, const std::string& name) {
  if (const char* shots = std::getenv("VAMU_E2E_SHOTS")) {
    desktop.run(std::string("import -window root ") + shots + "/" + name + ".png");
  }
}

bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0;
}

// A session bus of its own (dbus-run-session) with the stand-in portal on
// it, answering the values given one after the other; both end with it.
class PortalBus {
 public:
  PortalBus(Desktop& desktop, const std::string& values) {
    if (!have("dbus-run-session")) {
      why_not_ = "dbus-run-session is not installed (Debian dbus-daemon; tools/install-deps installs it)";
      return;
    }
    const fs::path status = desktop.home().parent_path() / "portal-status";
    const fs::path log = desktop.home().parent_path() / "portal.log";
    runner_ = trimmed(desktop.run("dbus-run-session -- " + std::string(VAMU_APPEARANCE_PORTAL) + " " +
                                  status.string() + " " + values + " >" + log.string() + " 2>&1 & echo $!"));
    std::string text;
    if (!eventually([&] { return !(text = read_file(status)).empty(); }, 20s)) {
      why_not_ = "the stand-in portal did not start: " + read_file(log);
      return;
    }
    std::istringstream(text) >> portal_ >> address_;
  }
  ~PortalBus() {
    // The portal's end ends dbus-run-session and its bus.
    if (portal_ > 0)
      ::kill(portal_, SIGTERM);
    else if (!runner_.empty())
      ::kill(std::stoi(runner_), SIGTERM);
  }
  PortalBus(const PortalBus&) = delete;
  PortalBus& operator=(const PortalBus&) = delete;

  bool ready() const { return portal_ > 0 && !address_.empty(); }
  const std::string& why_not() const { return why_not_; }
  const std::string& address() const { return address_; }
  // The portal's next value, announced with SettingChanged.
  void next() const { ::kill(portal_, SIGUSR1); }

 private:
  std::string runner_;
  pid_t portal_ = 0;
  std::string address_;
  std::string why_not_;
};

// A file box opened from the page, looked at until its brightness is on
// `side` of `bound` (it draws a moment after it shows), and cancelled.
testing::AssertionResult file_box_looks(Desktop& desktop, Session& page, const std::string& main, Side side,
                                        double bound) {
  page.script(
      "window.__box = window.vamu.invoke('dialog_open', {folder: false, either: false, multiple: false, "
      "start: '', "
      "kind: '', extensions: []}); return null");
  std::string box;
  const bool shown = eventually([&] {
    box = trimmed(desktop.run("xdotool getactivewindow 2>/dev/null"));
    return !box.empty() && box != main;
  });
  if (!shown) return testing::AssertionFailure() << "no file box took the focus";
  auto seen = looks(desktop, box, side, bound);
  const auto box_gone = [&] { return trimmed(desktop.run("xdotool getactivewindow 2>/dev/null")) != box; };
  // Escape again should the box have missed it.
  eventually([&] {
    if (box_gone()) return true;
    desktop.run("xdotool key Escape");
    return eventually(box_gone, 5s);
  });
  page.script("await window.__box; return null");
  if (!seen) seen << " (the file box)";
  return seen;
}

TEST(Appearance, light_and_dark_hold_against_a_dark_gtk_theme_and_system_keeps_it) {
  Desktop desktop;
  settings_mode(desktop, "light");
  Session page(desktop, {}, {{"GTK_THEME", "Adwaita:dark"}});
  NEED(page);
  const std::string window = shown_window(desktop);
  ASSERT_FALSE(window.empty()) << desktop.launch_logs();

  // The page chose light from its settings before it showed the window.
  EXPECT_EQ(scheme(page), light);
  EXPECT_TRUE(looks(desktop, window, Side::above, 0.7));
  shot(desktop, "gtk-dark-theme-light");
  EXPECT_TRUE(file_box_looks(desktop, page, window, Side::above, 0.6))
      << "the toolkit's own widgets are light too";

  EXPECT_EQ(set_theme(page, "dark"), "done");
  EXPECT_TRUE(eventually([&] { return scheme(page) == dark; })) << scheme(page);
  EXPECT_TRUE(looks(desktop, window, Side::below, 0.35));
  EXPECT_TRUE(file_box_looks(desktop, page, window, Side::below, 0.4));

  // Without a session bus the system's choice is the GTK theme's: dark.
  EXPECT_EQ(set_theme(page, "light"), "done");
  EXPECT_TRUE(eventually([&] { return scheme(page) == light; })) << scheme(page);
  EXPECT_EQ(set_theme(page, nullptr), "done");
  EXPECT_TRUE(eventually([&] { return scheme(page) == dark; })) << scheme(page);
  shot(desktop, "gtk-dark-theme-system");
  EXPECT_EQ(desktop.launch_logs().find("GDBus"), std::string::npos) << desktop.launch_logs();
}

TEST(Appearance, a_theme_dark_by_its_name_turns_light_and_back) {
  Desktop desktop;
  fs::create_directories(desktop.home() / ".config/gtk-3.0");
  std::ofstream(desktop.home() / ".config/gtk-3.0/settings.ini")
      << "[Settings]\ngtk-theme-name=Adwaita-dark\n";
  Session page(desktop, {});
  NEED(page);
  ASSERT_FALSE(shown_window(desktop).empty()) << desktop.launch_logs();
  EXPECT_EQ(scheme(page), dark) << "the system's choice, by the theme's name";
  EXPECT_EQ(set_theme(page, "light"), "done");
  EXPECT_TRUE(eventually([&] { return scheme(page) == light; })) << scheme(page);
  EXPECT_EQ(set_theme(page, nullptr), "done");
  EXPECT_TRUE(eventually([&] { return scheme(page) == dark; })) << scheme(page);
}

TEST(Appearance, the_system_choice_follows_the_desktop_portal_while_the_window_stays_open) {
  Desktop desktop;
  NEED(desktop);
  PortalBus bus(desktop, "1 0 2 1");
  NEED(bus);
  Session page(desktop, {}, {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
  NEED(page);
  const std::string window = shown_window(desktop);
  ASSERT_FALSE(window.empty()) << desktop.launch_logs();

  // The toolkit's theme is light; the portal says dark.
  EXPECT_TRUE(eventually([&] { return scheme(page) == dark; })) << scheme(page);
  EXPECT_TRUE(looks(desktop, window, Side::below, 0.35));
  shot(desktop, "portal-dark");
  bus.next();  // 0, no preference: the toolkit's light
  EXPECT_TRUE(eventually([&] { return scheme(page) == light; })) << scheme(page);
  EXPECT_TRUE(looks(desktop, window, Side::above, 0.7));
  shot(desktop, "portal-no-preference");
  bus.next();  // 2, light
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(scheme(page), light);
  bus.next();  // 1, dark again
  EXPECT_TRUE(eventually([&] { return scheme(page) == dark; })) << scheme(page);

  // A chosen look holds whatever the portal says, and "system" takes it up again.
  EXPECT_EQ(set_theme(page, "light"), "done");
  EXPECT_TRUE(eventually([&] { return scheme(page) == light; })) << scheme(page);
  bus.next();  // 1 once more
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(scheme(page), light);
  EXPECT_EQ(set_theme(page, nullptr), "done");
  EXPECT_TRUE(eventually([&] { return scheme(page) == dark; })) << scheme(page);
}

TEST(Appearance, an_older_portal_is_read_too_and_outranks_a_dark_gtk_theme) {
  Desktop desktop;
  NEED(desktop);
  PortalBus bus(desktop, "--read-only 2");
  NEED(bus);
  Session page(desktop, {}, {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}, {"GTK_THEME", "Adwaita:dark"}});
  NEED(page);
  ASSERT_FALSE(shown_window(desktop).empty()) << desktop.launch_logs();
  EXPECT_TRUE(eventually([&] { return scheme(page) == light; })) << scheme(page);
  EXPECT_EQ(set_theme(page, "dark"), "done");
  EXPECT_TRUE(eventually([&] { return scheme(page) == dark; })) << scheme(page);
}

}  // namespace
}  // namespace e2e
