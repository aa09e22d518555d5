// The settings file in the real program: a hand edit that is no longer TOML
// costs nothing, since what the file held is kept beside it before the
// program writes the factory text in its place; and a full disk costs
// nothing either, since a write that does not fit leaves the file whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/core/e2e/harness.h"
#include "desktop/core/e2e/processes.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

// The copies of the settings file beside it.
std::vector<fs::path> damaged_copies(const fs::path& home) {
  std::vector<fs::path> copies;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(home, error)) {
    if (entry.path().filename().string().starts_with("vamu.toml.damaged-")) copies.push_back(entry.path());
  }
  return copies;
}

TEST(SettingsFile, a_file_that_is_not_toml_leaves_its_exact_bytes_in_a_copy_and_the_program_starts) {
  Desktop desktop;
  const fs::path settings = desktop.home() / "vamu.toml";
  // An unclosed section, with a byte-order mark and a byte that is not UTF-8,
  // neither of which a decoded text would give back.
  const std::string damaged = "\xEF\xBB\xBF[bucket\nimages = 150\n# caf\xE9\n";
  std::ofstream(settings, std::ios::binary) << damaged;

  Session page(desktop, {});
  NEED(page);
  EXPECT_TRUE(eventually([&] { return desktop.visible_windows("Vamu").size() == 1; })) << "the window shows";
  EXPECT_TRUE(eventually([&] {
    return read_file(settings).find("\nimages = 200 # factory 200\n") != std::string::npos;
  })) << read_file(settings);

  const std::vector<fs::path> copies = damaged_copies(desktop.home());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read_file(copies[0]), damaged);
  EXPECT_TRUE(read_file(settings).starts_with("# vamu.toml \xE2\x80\x94 Vamu reads this file"))
      << read_file(settings);
  // The page runs on: the core still answers it.
  EXPECT_EQ(page.invoke("disk_stat", {{"path", copies[0].string()}})["ok"], true);
}

// A settings file that cannot be used as a file is named on the contact
// sheet at the start, where settings change by key, and where the settings
// are shown; it is left as it is.
TEST(SettingsFile, a_folder_for_a_settings_file_is_named_on_the_sheet_and_in_the_settings_view_and_left_alone) {
  Desktop desktop;
  const fs::path settings = desktop.home() / "vamu.toml";
  fs::create_directories(settings / "inside");
  const std::string why = "settings: leaving alone " + settings.string() +
                          ", because reading one said: Is a directory (os error 21)";
  {
    Session page(desktop, {});
    NEED(page);
    EXPECT_TRUE(eventually([&] { return desktop.visible_windows("Vamu").size() == 1; })) << "the window shows";
    const auto on_the_sheet = [&] {
      return page.script(
          "const sheet = document.querySelector('[data-view=\"Sheet\"]');"
          "if (getComputedStyle(sheet).display === 'none') return 'the sheet is not shown';"
          "return [...sheet.querySelectorAll('.mySheetTroubles p')].map((p) => p.textContent)");
    };
    ASSERT_TRUE(eventually([&] { return on_the_sheet().size() == 2; })) << described(on_the_sheet());
    EXPECT_EQ(on_the_sheet(),
              nlohmann::json::array({why, "so the settings changed in this window last only until it closes"}));
    const auto colours = page.script(
        "const warn = document.createElement('span'); warn.style.color = 'var(--warn)';"
        "document.body.append(warn);"
        "const note = document.querySelector('.mySheetTroubles');"
        "const colours = [getComputedStyle(note).color, getComputedStyle(warn).color];"
        "warn.remove(); return colours");
    ASSERT_TRUE(colours.is_array()) << described(colours);
    EXPECT_EQ(colours[0], colours[1]) << "in the warning colour";

    page.script("await window.vamu.shell('automation.emit', {event: 'menu', payload: 'menu-settings'}); return 0");
    const auto troubles = [&] {
      return page.script("return [...document.querySelectorAll('.settings .troubles p')].map((p) => p.textContent)");
    };
    ASSERT_TRUE(eventually([&] { return troubles().size() == 2; })) << described(troubles());
    EXPECT_EQ(troubles(), nlohmann::json::array({why, "so what is changed here lasts only until the window closes"}));
    page.script("document.querySelector('input[name=\"appearance.mode\"][value=\"dark\"]').click(); return 0");
    page.close_window();
    EXPECT_TRUE(eventually([&] { return programs_of(desktop).empty(); })) << "the program ended";
  }
  EXPECT_TRUE(fs::is_directory(settings / "inside")) << "the folder is as it was";
  EXPECT_EQ(std::distance(fs::directory_iterator(settings), fs::directory_iterator()), 1);
}

// A home folder on a file system of its own, 64 KiB, filled to the last
// byte once the test has put its files there; unmounted when it goes.
struct FullHome {
  fs::path folder;
  std::string refused;  // why it could not be mounted
  explicit FullHome(fs::path where) : folder(std::move(where)) {
    fs::create_directories(folder);
    if (::mount("vamu-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0) {
      refused = std::string("cannot mount a small file system here: ") + std::strerror(errno);
    }
  }
  ~FullHome() {
    if (refused.empty()) ::umount2(folder.c_str(), MNT_DETACH);
  }
  void fill() const {
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }
};

TEST(SettingsFile, a_full_disk_leaves_a_hand_written_file_as_the_user_wrote_it) {
  Desktop desktop;
  NEED(desktop);
  FullHome home(desktop.home().parent_path() / "full-home");
  if (!home.refused.empty()) GTEST_SKIP() << home.refused;
  const fs::path settings = home.folder / "vamu.toml";
  const std::string written = "[appearance]\nmode = \"dark\"\n";
  std::ofstream(settings, std::ios::binary) << written;
  home.fill();

  {
    // The start rewrites the file in its normal form, which no longer fits;
    // the window's close then writes the text the page handed down.
    Session page(desktop, {}, {{"HOME", home.folder.string()}});
    NEED(page);
    EXPECT_TRUE(eventually([&] { return desktop.visible_windows("Vamu").size() == 1; }))
        << "the window shows";
    EXPECT_TRUE(eventually([&] {
      return page.script("return matchMedia('(prefers-color-scheme: dark)').matches") == true;
    })) << "the user's dark mode was read";
    EXPECT_EQ(read_file(settings), written) << "the rewrite at the start";
    page.close_window();
    const fs::path driver_log = desktop.home().parent_path() / "driver.log";
    EXPECT_TRUE(eventually([&] {
      return read_file(driver_log)
                 .find("could not write a file on the way out: No space left on device (os error 28)") !=
             std::string::npos;
    })) << "the write at the close was tried and failed: "
        << read_file(driver_log);
  }
  EXPECT_EQ(read_file(settings), written) << "the write at the close";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(home.folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"filler", "vamu.toml"})) << "no temporary file is left";
}

}  // namespace
}  // namespace e2e
