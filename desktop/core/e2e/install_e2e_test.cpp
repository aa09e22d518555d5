// The program installed like any desktop program: `cmake --install` into a
// prefix (and into a staging folder, as the package is made) lays out the
// executable, what it loads and what the desktop reads; the desktop entry is
// valid and offered for the program's types; and the installed copy, started
// from the prefix, runs on its own modules with the program's icon on every
// window.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

struct Ran {
  int code = -1;
  std::string output;
};

Ran run_command(const std::string& command) {
  Ran ran;
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  std::array<char, 65536> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) ran.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A folder of its own under the temporary folder, removed at the end.
struct Scratch {
  fs::path path;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "vamu-install-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Scratch() {
    if (std::getenv("VAMU_E2E_KEEP") == nullptr) fs::remove_all(path);
  }
};

// Installs the build below `root`: into the prefix `root`, or, with a
// staging folder, into `root`/usr as a package is staged. Answers the
// prefix's folder as it lies on disk, or "" with the reason in `why`.
fs::path install(const fs::path& root, bool staged, std::string& why) {
  const std::string command =
      staged ? "DESTDIR=" + quoted(root) + " " VAMU_CMAKE " --install " + quoted(VAMU_BINARY_DIR) +
                   " --prefix /usr"
             : VAMU_CMAKE " --install " + quoted(VAMU_BINARY_DIR) + " --prefix " + quoted(root);
  const Ran ran = run_command(command);
  if (ran.code != 0) {
    why = command + " failed: " + ran.output;
    return {};
  }
  return staged ? root / "usr" : root;
}

std::set<std::string> files_below(const fs::path& folder) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), folder).string());
  }
  return files;
}

const std::vector<int> icon_sizes{16, 24, 32, 48, 64, 128, 256};

std::string icon_file(int size) {
  return "share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/vamu.png";
}

// A PNG's width and height from its header, or 0 by 0.
std::pair<int, int> png_size(const fs::path& file) {
  const std::string bytes = read_file(file);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  const auto big_endian = [&](std::size_t at) {
    int value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  return {big_endian(16), big_endian(20)};
}

// The value of `key` in a desktop entry's text.
std::string entry_value(const std::string& entry, const std::string& key) {
  std::istringstream lines(entry);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return {};
}

TEST(Install, a_prefix_and_a_staging_folder_get_the_program_what_it_loads_its_entry_and_its_icons) {
  std::set<std::string> wanted{"bin/vamu",
                               "lib/vamu/vamu-shell.so",
                               "lib/vamu/vamu-web-extensions/vamu-page-bridge.so",
                               "share/applications/vamu.desktop",
                               "share/icons/hicolor/scalable/apps/vamu.svg",
                               "share/man/man1/vamu.1"};
  for (const int size : icon_sizes) wanted.insert(icon_file(size));
  for (const bool staged : {false, true}) {
    SCOPED_TRACE(staged ? "staged as a package is" : "into a prefix");
    Scratch scratch;
    std::string why;
    const fs::path prefix = install(scratch.path, staged, why);
    ASSERT_FALSE(prefix.empty()) << why;
    // Everything lies below the prefix, nothing else is installed. A prefix
    // gets the MIME cache of its desktop entries; a package leaves it to the
    // system.
    std::set<std::string> files = wanted;
    if (!staged && std::system("command -v update-desktop-database >/dev/null 2>&1") == 0)
      files.insert("share/applications/mimeinfo.cache");
    EXPECT_EQ(files_below(scratch.path / (staged ? "usr" : "")), files);
    EXPECT_TRUE((fs::status(prefix / "bin/vamu").permissions() & fs::perms::others_exec) != fs::perms::none);
    for (const int size : icon_sizes)
      EXPECT_EQ(png_size(prefix / icon_file(size)), std::make_pair(size, size)) << size;
  }
}

TEST(Install, the_desktop_entry_is_valid_and_file_managers_offer_the_program_for_its_types) {
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
    GTEST_SKIP()
        << "desktop-file-validate is not installed (desktop-file-utils; tools/install-deps installs it)";
  Scratch scratch;
  std::string why;
  const fs::path prefix = install(scratch.path / "prefix", false, why);
  ASSERT_FALSE(prefix.empty()) << why;
  const fs::path entry = prefix / "share/applications/vamu.desktop";
  const Ran validated = run_command("desktop-file-validate " + quoted(entry));
  EXPECT_EQ(validated.code, 0) << validated.output;
  // Nothing to mend, not even a hint (categories the desktop menus
  // wants beside others, or more than one main category).
  EXPECT_EQ(validated.output, "");

  // GIO, which GTK's file managers and Open With boxes use, finds the entry
  // in the prefix's share folder for the program's types, and for none of
  // the types it does not open here, once the prefix's bin/ is on PATH (it
  // passes over an entry whose program it cannot find).
  if (std::system("command -v gio >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "gio is not installed (libglib2.0-bin)";
  fs::create_directories(scratch.path / "data-home");
  const std::string environment = "env PATH=" + quoted(prefix / "bin") + ":/usr/bin:/bin" +
                                  " XDG_DATA_HOME=" + quoted(scratch.path / "data-home") +
                                  " XDG_DATA_DIRS=" + quoted(prefix / "share") + ":/usr/share" +
                                  " XDG_CONFIG_HOME=" + quoted(scratch.path / "data-home") + " ";
  const std::vector<std::pair<std::string, bool>> types{
      {"image/jpeg", true}, {"image/svg+xml", true}, {"video/mp4", false},  {"video/x-matroska", false},
      {"audio/flac", true}, {"audio/x-aiff", true},  {"image/tiff", false}, {"audio/midi", false}};
  for (const auto& [type, offered] : types) {
    const Ran apps = run_command(environment + "gio mime " + type);
    EXPECT_EQ(apps.output.find("vamu.desktop") != std::string::npos, offered) << type << ": " << apps.output;
  }
}

// The window's icons from _NET_WM_ICON: each size with its pixels as
// 0xAARRGGBB.
std::map<int, std::vector<std::uint32_t>> window_icons(const Desktop& desktop, const std::string& window) {
  const std::string text =
      desktop.run("xprop -id " + window + " -notype -f _NET_WM_ICON 32c ' $0+' _NET_WM_ICON");
  std::map<int, std::vector<std::uint32_t>> icons;
  const auto equals = text.find(' ');
  if (equals == std::string::npos) return icons;
  std::vector<std::uint32_t> values;
  std::istringstream numbers(text.substr(equals));
  for (std::string item; std::getline(numbers, item, ',');) {
    try {
      values.push_back(static_cast<std::uint32_t>(std::stoul(item)));
    } catch (const std::exception&) {
      return {};
    }
  }
  for (std::size_t at = 0; at + 2 <= values.size();) {
    const std::size_t width = values[at], height = values[at + 1];
    if (width != height || at + 2 + width * height > values.size()) return {};
    icons[static_cast<int>(width)].assign(
        values.begin() + static_cast<std::ptrdiff_t>(at + 2),
        values.begin() + static_cast<std::ptrdiff_t>(at + 2 + width * height));
    at += 2 + width * height;
  }
  return icons;
}

// An installed icon's pixels as 0xAARRGGBB, decoded by ImageMagick.
std::vector<std::uint32_t> png_pixels(const fs::path& file) {
  const Ran raw = run_command("convert " + quoted(file) + " -depth 8 rgba:- 2>/dev/null");
  std::vector<std::uint32_t> pixels;
  for (std::size_t i = 0; i + 4 <= raw.output.size(); i += 4) {
    const auto byte = [&](std::size_t k) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(raw.output[i + k]));
    };
    pixels.push_back(byte(3) << 24 | byte(0) << 16 | byte(1) << 8 | byte(2));
  }
  return pixels;
}

pid_t window_pid(const Desktop& desktop, const std::string& window) {
  std::smatch m;
  const std::string line = desktop.run("xprop -id " + window + " _NET_WM_PID");
  return std::regex_search(line, m, std::regex("= ([0-9]+)")) ? std::stoi(m[1]) : 0;
}

// The files a process has mapped (its code and the modules it loaded).
std::set<std::string> mapped_files(pid_t pid) {
  std::set<std::string> files;
  std::istringstream lines(read_file("/proc/" + std::to_string(pid) + "/maps"));
  for (std::string line; std::getline(lines, line);) {
    const auto slash = line.find('/');
    if (slash != std::string::npos) files.insert(line.substr(slash));
  }
  return files;
}

std::string below(const std::set<std::string>& files, const fs::path& folder) {
  std::string found;
  for (const auto& file : files) {
    if (file.rfind(folder.string() + "/", 0) == 0) found += file + " ";
  }
  return found;
}

TEST(Install, the_installed_program_runs_on_its_own_modules_with_its_icon_on_every_window) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
  Scratch scratch;
  std::string why;
  const fs::path prefix = install(scratch.path / "prefix", false, why);
  ASSERT_FALSE(prefix.empty()) << why;
  Desktop desktop;
  if (!desktop.ready()) GTEST_SKIP() << desktop.why_not();
  if (std::system("command -v WebKitWebDriver >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "WebKitWebDriver is not installed (webkit2gtk-driver; tools/install-deps installs it)";
  desktop.use_program(prefix / "bin/vamu");
  // A copy that cannot find its modules never gets its bridge: that is this
  // test's fault to find, not a reason to skip.
  Session page(desktop, {});
  ASSERT_TRUE(page.ready()) << page.why_not() << desktop.launch_logs();
  ASSERT_TRUE(eventually([&] { return desktop.visible_windows("Vamu").size() == 1; }))
      << desktop.launch_logs();
  // A video window is another copy, started by this one from its own path.
  ASSERT_EQ(page.invoke("window_new", {{"note", "Video"}})["ok"], true);
  ASSERT_TRUE(eventually([&] { return desktop.visible_windows("Video").size() == 1; }));

  std::map<int, std::vector<std::uint32_t>> installed;
  for (const int size : icon_sizes) installed[size] = png_pixels(prefix / icon_file(size));
  const std::string wm_class =
      entry_value(read_file(prefix / "share/applications/vamu.desktop"), "StartupWMClass");
  for (const std::string title : {"Vamu", "Video"}) {
    SCOPED_TRACE(title);
    const std::string window = desktop.visible_windows(title).front();
    // The windows' class is the one the desktop entry names, so that the
    // desktop ties them to the entry.
    EXPECT_EQ(trimmed(desktop.run("xprop -id " + window + " -notype WM_CLASS")),
              "WM_CLASS = \"vamu\", \"" + wm_class + "\"");
    // Every size the icon theme has up to 128 pixels (X11 carries no more
    // in one window's icons), the same picture.
    const auto icons = window_icons(desktop, window);
    std::vector<int> sizes;
    for (const auto& [size, pixels] : icons) sizes.push_back(size);
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128}));
    for (const auto& [size, pixels] : icons)
      EXPECT_TRUE(pixels == installed[size]) << "the " << size << " pixel icon";

    // What it runs on lies in the prefix; nothing of the build folder or the
    // checkout is mapped.
    const pid_t pid = window_pid(desktop, window);
    ASSERT_GT(pid, 0);
    const auto files = mapped_files(pid);
    EXPECT_TRUE(files.count((prefix / "bin/vamu").string())) << below(files, scratch.path);
    EXPECT_TRUE(files.count((prefix / "lib/vamu/vamu-shell.so").string())) << below(files, scratch.path);
    EXPECT_EQ(below(files, VAMU_BINARY_DIR), "");
    EXPECT_EQ(below(files, VAMU_SOURCE_DIR), "");
  }
  // The page bridge, in the web process, is the prefix's too.
  const auto renderers = page.web_processes();
  ASSERT_FALSE(renderers.empty());
  const auto files = mapped_files(renderers.front());
  EXPECT_TRUE(files.count((prefix / "lib/vamu/vamu-web-extensions/vamu-page-bridge.so").string()))
      << below(files, scratch.path);
  EXPECT_EQ(below(files, VAMU_BINARY_DIR), "");
}

}  // namespace
}  // namespace e2e
