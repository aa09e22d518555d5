// The settings file in the real program: a hand edit that is no longer TOML
// costs nothing, since what the file held is kept beside it before the
// program writes the factory text in its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/core/e2e/harness.h"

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

}  // namespace
}  // namespace e2e
