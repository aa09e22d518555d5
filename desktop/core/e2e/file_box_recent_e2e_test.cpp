// What is chosen in the program's file boxes stays the user's: the desktop's
// shared list of recent files (~/.local/share/recently-used.xbel), which every
// other program shows, is left as it was after a choice in the open, folder
// and save boxes, with the real boxes driven by X input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

// Another program's entry, as the desktop keeps them.
const char* const recent_list =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
    ">\n"
    "  <bookmark href=\"file:///srv/notes.txt\" added=\"2024-01-01T00:00:00.000000Z\" "
    "modified=\"2024-01-01T00:00:00.000000Z\" visited=\"2024-01-01T00:00:00.000000Z\">\n"
    "    <info>\n"
    "      <metadata owner=\"http://freedesktop.org\">\n"
    "        <mime:mime-type type=\"text/plain\"/>\n"
    "        <bookmark:applications>\n"
    "          <bookmark:application name=\"editor\" exec=\"&apos;editor %u&apos;\" "
    "modified=\"2024-01-01T00:00:00.000000Z\" count=\"1\"/>\n"
    "        </bookmark:applications>\n"
    "      </metadata>\n"
    "    </info>\n"
    "  </bookmark>\n"
    "</xbel>\n";

// The focused window when it is a file box that has drawn itself: it takes
// keys once it has.
std::string drawn_box(const Desktop& desktop, const std::string& main) {
  const std::string box = desktop.focused_box(main);
  return !box.empty() && desktop.drawn(box) ? box : "";
}

// Chooses in each box of a program started with `environment`.
void choose_in_every_box(const std::map<std::string, std::string>& environment) {
  Desktop desktop;
  if (!desktop.ready()) GTEST_SKIP() << desktop.why_not();
  const fs::path list = desktop.home() / ".local/share/recently-used.xbel";
  fs::create_directories(list.parent_path());
  std::ofstream(list, std::ios::binary) << recent_list;
  const fs::path folder = desktop.home() / "pick";
  fs::create_directories(folder / "inner");
  std::ofstream(folder / "chosen.txt") << "a file to choose\n";

  Session page(desktop, {}, environment);
  NEED(page);
  std::string window;
  ASSERT_TRUE(eventually([&] {
    const auto windows = desktop.visible_windows("Vamu");
    if (windows.size() == 1) window = windows.front();
    return !window.empty();
  })) << desktop.launch_logs();

  struct Box {
    const char* what;
    const char* command;
    nlohmann::json args;
    std::string typed;     // into the box's location or name field
    nlohmann::json chosen;  // what the command answers
  };
  const std::string file = (folder / "chosen.txt").string();
  const std::string inner = (folder / "inner").string();
  const std::string saved = (folder / "saved.txt").string();
  const Box boxes[] = {
      {"the open box", "dialog_open",
       {{"folder", false}, {"either", false}, {"multiple", false}, {"start", folder.string()}, {"kind", "Text"},
        {"extensions", {"txt"}}},
       file, nlohmann::json::array({file})},
      {"the folder box", "dialog_open",
       {{"folder", true}, {"either", false}, {"multiple", false}, {"start", folder.string()}, {"kind", ""},
        {"extensions", nlohmann::json::array()}},
       inner, nlohmann::json::array({inner})},
      {"the save box", "dialog_save",
       {{"start", folder.string()}, {"name", "saved.txt"}, {"kind", "Text"}, {"extensions", {"txt"}}}, saved,
       saved},
  };
  for (const Box& box : boxes) {
    SCOPED_TRACE(box.what);
    page.script(std::string("window.__box = window.vamu.invoke('") + box.command + "', " + box.args.dump() +
                ").then((v) => ({ok: true, value: v}), (e) => ({ok: false, error: String(e)})); return null");
    ASSERT_TRUE(eventually([&] { return !drawn_box(desktop, window).empty(); })) << "no file box showed";
    // The open and folder boxes take a typed path in their location field;
    // the save box's name field has the focus and takes one too.
    const std::string select = std::string(box.command) == "dialog_save" ? "ctrl+a" : "ctrl+l";
    desktop.run("xdotool key " + select + " sleep 0.3 type --delay 20 '" + box.typed + "'");
    desktop.run("xdotool sleep 0.3 key Return");
    EXPECT_EQ(page.script("return await window.__box"), (nlohmann::json{{"ok", true}, {"value", box.chosen}}));
  }

  // The toolkit writes its list a quarter of a second after a choice; the
  // list is looked at for several times that, while the program runs on.
  EXPECT_FALSE(eventually([&] { return read_file(list) != recent_list; }, 3s)) << read_file(list);
  page.close_window();
  EXPECT_EQ(read_file(list), recent_list);
}

TEST(FileBoxRecent, choosing_in_the_open_folder_and_save_boxes_leaves_the_desktops_recent_list_alone) {
  choose_in_every_box({});
}

// Asked for the portal's box with no portal running, the toolkit shows its
// own box, which must keep the choices out of the list just the same.
TEST(FileBoxRecent, the_toolkits_own_box_in_place_of_a_missing_portal_leaves_the_list_alone_too) {
  choose_in_every_box({{"GTK_USE_PORTAL", "1"}});
}

}  // namespace
}  // namespace e2e
