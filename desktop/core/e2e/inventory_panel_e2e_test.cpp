// The inventory panel in the real program under Xvfb: the folder chosen in
// the file box (it starts in Pictures) is taken into Documents, in the
// program's own process and then in the sandboxed one, and each output file
// ends with the panel's summary line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>

#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

std::string last_line(const std::string& text) {
  if (text.empty() || text.back() != '\n') return {};
  const auto start = text.rfind('\n', text.size() - 2);
  return text.substr(start == std::string::npos ? 0 : start + 1);
}

struct InventoryPage {
  Desktop desktop;
  bool arranged;  // what the test put in place before the program started
  Session page;
  std::string window;

  explicit InventoryPage(const std::function<void(const Desktop&)>& arrange = {})
      : arranged(arrange_first(desktop, arrange)), page(desktop, {}) {}
  static bool arrange_first(const Desktop& desktop, const std::function<void(const Desktop&)>& arrange) {
    if (arrange && desktop.ready()) arrange(desktop);
    return true;
  }

  bool ready() const { return page.ready(); }
  const std::string& why_not() const { return page.why_not(); }

  std::string panel_text() {
    const auto text = page.script("return document.querySelector('.inventoryPanel')?.innerText ?? ''");
    return text.is_string() ? text.get<std::string>() : std::string();
  }

  // Clicks "Choose a folder…" and chooses the folder the box starts in,
  // which is Pictures while the sheet has no folder.
  void take_where_the_box_starts() {
    page.script("setTimeout(() => document.querySelector('.inventoryPanel button').click()); return 0");
    ASSERT_TRUE(eventually([&] { return !desktop.focused_box().empty(); }, 20s))
        << "no file box took the focus";
    // The box takes keys once it has drawn itself.
    ASSERT_TRUE(eventually([&] { return desktop.drawn(desktop.focused_box()); }))
        << "the file box never drew itself";
    desktop.run("xdotool sleep 0.3 key Return");
  }
};

TEST(InventoryPanel, takes_a_chosen_folder_into_documents_in_process_and_sandboxed_ending_with_its_summary) {
  InventoryPage v;
  NEED(v);
  const fs::path documents = v.desktop.home() / "Documents";
  const fs::path folder = v.desktop.home() / "Pictures";
  fs::create_directories(documents);
  fs::create_directories(folder / "inner");
  std::ofstream(folder / "a.txt") << "one\n";
  std::ofstream(folder / "inner" / "b.txt") << "two, in a folder\n";
  ASSERT_TRUE(eventually([&] { return v.desktop.visible_windows("Vamu").size() == 1; }))
      << v.desktop.launch_logs();
  v.window = v.desktop.visible_windows("Vamu").front();

  // t shows the inventory view.
  v.desktop.run("xdotool windowactivate --sync " + v.window + " key --clearmodifiers t");
  ASSERT_TRUE(eventually([&] { return v.panel_text().find("Vamu Inventory") != std::string::npos; }));

  const fs::path output = documents / "vamu-inventory.txt";
  for (const char* process : {"main", "sandbox"}) {
    if (std::string(process) == "sandbox") {
      v.page.script("document.querySelectorAll('.inventoryPanel input[type=radio]')[1].click(); return 0");
    }
    v.take_where_the_box_starts();
    // The folder as the entries write their paths: a JSON string.
    const std::string start =
        "# " + nlohmann::json(folder.string()).dump() + " in the " + process + " process, done in ";
    std::string text;
    EXPECT_TRUE(eventually([&] {
      text = read_file(output);
      return last_line(text).rfind(start, 0) == 0;
    })) << text
        << v.panel_text() << v.desktop.launch_logs();
    const std::string summary = last_line(text);
    // The panel hears of the end a moment after the file has its summary.
    EXPECT_TRUE(eventually([&] { return v.panel_text().find(", done") != std::string::npos; }))
        << v.panel_text();
    EXPECT_NE(summary.find(": 2 folders, 2 files"), std::string::npos) << summary;
    EXPECT_NE(text.find(folder.string() + "/inner/b.txt"), std::string::npos) << text;
    EXPECT_EQ(text.find("\n# "), text.size() - summary.size() - 1) << "one summary line, the last: " << text;
    // The panel shows the run it finished.
    EXPECT_NE(v.panel_text().find(output.string()), std::string::npos) << v.panel_text();
  }
}

// A folder whose name is not UTF-8, chosen in the real file box (it starts in
// Pictures, which the user's folder settings put there): the page holds the
// byte as its escape, the entries and the summary line write it as that same
// escape, and the output file stays UTF-8 text.
TEST(InventoryPanel, a_folder_whose_name_is_not_utf8_leaves_the_file_utf8_with_one_form_of_its_path) {
  const std::string name = "Pict\xe9res";
  InventoryPage v([&](const Desktop& d) {
    fs::create_directories(d.home() / ".config");
    std::ofstream(d.home() / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/" << name << "\"\n";
    fs::create_directories(d.home() / name);
    std::ofstream(d.home() / name / "a.txt") << "one\n";
    fs::create_directories(d.home() / "Documents");
  });
  NEED(v);
  ASSERT_TRUE(eventually([&] { return v.desktop.visible_windows("Vamu").size() == 1; }))
      << v.desktop.launch_logs();
  v.window = v.desktop.visible_windows("Vamu").front();
  v.desktop.run("xdotool windowactivate --sync " + v.window + " key --clearmodifiers t");
  ASSERT_TRUE(eventually([&] { return v.panel_text().find("Vamu Inventory") != std::string::npos; }));
  v.take_where_the_box_starts();

  const fs::path output = v.desktop.home() / "Documents" / "vamu-inventory.txt";
  const std::string written = "\"" + v.desktop.home().string() + "/Pict\\udce9res";
  std::string text;
  EXPECT_TRUE(eventually([&] {
    text = read_file(output);
    return last_line(text).rfind("# " + written + "\" in the main process, done in ", 0) == 0;
  })) << text
      << v.panel_text() << v.desktop.launch_logs();
  EXPECT_NE(text.find(" " + written + "/a.txt\" 4 "), std::string::npos)
      << "the entry writes the same form: " << text;
  EXPECT_NO_THROW((void)nlohmann::json(text).dump()) << "the file is UTF-8 text";
  EXPECT_EQ(text.find("\n# "), text.size() - last_line(text).size() - 1)
      << "one summary line, the last: " << text;
}

// A click on Stop while the run digests a file far too big to read whole in
// the time allowed: the run ends stopped, in the window's own process and
// in the sandboxed one. The file is named as a video, which the run would
// otherwise probe after its digests, a stop or no stop.
TEST(InventoryPanel, a_click_on_stop_ends_a_run_digesting_a_big_video_at_once_in_process_and_sandboxed) {
  InventoryPage v;
  NEED(v);
  const fs::path documents = v.desktop.home() / "Documents";
  const fs::path folder = v.desktop.home() / "Pictures";
  fs::create_directories(documents);
  fs::create_directories(folder);
  std::ofstream(folder / "a.txt") << "one\n";
  // 1 TiB that takes no room on the disk: minutes to digest at any speed.
  const int big = ::open((folder / "z-big.mkv").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(big, 0);
  ASSERT_EQ(::ftruncate(big, 1LL << 40), 0);
  ::close(big);
  ASSERT_TRUE(eventually([&] { return v.desktop.visible_windows("Vamu").size() == 1; }))
      << v.desktop.launch_logs();
  v.window = v.desktop.visible_windows("Vamu").front();
  v.desktop.run("xdotool windowactivate --sync " + v.window + " key --clearmodifiers t");
  ASSERT_TRUE(eventually([&] { return v.panel_text().find("Vamu Inventory") != std::string::npos; }));
  // SHA-256 on.
  v.page.script("document.querySelectorAll('.inventoryPanel input[type=checkbox]')[1].click(); return 0");

  const fs::path output = documents / "vamu-inventory.txt";
  for (const char* process : {"main", "sandbox"}) {
    if (std::string(process) == "sandbox") {
      v.page.script("document.querySelectorAll('.inventoryPanel input[type=radio]')[1].click(); return 0");
    }
    v.take_where_the_box_starts();
    ASSERT_TRUE(eventually([&] { return v.panel_text().find("z-big.mkv (") != std::string::npos; }, 90s))
        << v.panel_text() << v.desktop.launch_logs();
    const auto stop = v.page.script(
        "const b = [...document.querySelectorAll('.inventoryPanel button')].find((e) => e.textContent === "
        "'Stop');"
        "const r = b.getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + "
        "r.height / 2)]");
    ASSERT_TRUE(stop.is_array()) << described(stop);
    v.desktop.run("xdotool mousemove --sync --window " + v.window + " " + std::to_string(stop[0].get<int>()) +
                  " " + std::to_string(stop[1].get<int>()) + " click 1");
    EXPECT_TRUE(eventually([&] { return v.panel_text().find(", stopped") != std::string::npos; }, 30s))
        << process << ": " << v.panel_text();
    const std::string text = read_file(output);
    EXPECT_EQ(last_line(text).rfind("# " + nlohmann::json(folder.string()).dump() + " in the " + process +
                                        " process, stopped in ",
                                    0),
              0u)
        << text;
    EXPECT_NE(text.find(folder.string() + "/a.txt"), std::string::npos) << text;
    EXPECT_EQ(text.find("z-big.mkv"), std::string::npos)
        << "no entry for the file the stop cut short: " << text;
    EXPECT_NE(last_line(text).find(": 1 folders, 1 files "), std::string::npos)
        << "the summary counts the files written: " << text;
  }
}

// The Documents folder removed while a run writes into it: the panel says
// which file was lost, in the program's own process and in the sandboxed one.
TEST(InventoryPanel,
     a_run_whose_documents_folder_goes_says_the_inventory_was_not_kept_in_process_and_sandboxed) {
  InventoryPage v;
  NEED(v);
  const fs::path documents = v.desktop.home() / "Documents";
  const fs::path folder = v.desktop.home() / "Pictures";
  fs::create_directories(folder);
  std::ofstream(folder / "a.txt") << "one\n";
  const int big = ::open((folder / "z-big.mkv").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(big, 0);
  ASSERT_EQ(::ftruncate(big, 1LL << 40), 0);
  ::close(big);
  ASSERT_TRUE(eventually([&] { return v.desktop.visible_windows("Vamu").size() == 1; }))
      << v.desktop.launch_logs();
  v.window = v.desktop.visible_windows("Vamu").front();
  v.desktop.run("xdotool windowactivate --sync " + v.window + " key --clearmodifiers t");
  ASSERT_TRUE(eventually([&] { return v.panel_text().find("Vamu Inventory") != std::string::npos; }));
  v.page.script("document.querySelectorAll('.inventoryPanel input[type=checkbox]')[1].click(); return 0");

  const fs::path output = documents / "vamu-inventory.txt";
  for (const char* process : {"main", "sandbox"}) {
    fs::create_directories(documents);
    if (std::string(process) == "sandbox") {
      v.page.script("document.querySelectorAll('.inventoryPanel input[type=radio]')[1].click(); return 0");
    }
    v.take_where_the_box_starts();
    ASSERT_TRUE(eventually([&] { return v.panel_text().find("z-big.mkv (") != std::string::npos; }, 90s))
        << v.panel_text() << v.desktop.launch_logs();
    fs::remove_all(documents);
    v.page.script(
        "[...document.querySelectorAll('.inventoryPanel button')].find((e) => e.textContent === "
        "'Stop').click();"
        "return 0");
    const std::string lost =
        "inventory: " + output.string() + " was removed during the run, so the inventory was not kept";
    EXPECT_TRUE(eventually([&] { return v.panel_text().find(lost) != std::string::npos; }, 30s))
        << process << ": " << v.panel_text();
    EXPECT_EQ(v.panel_text().find(", stopped"), std::string::npos) << process << ": " << v.panel_text();
    EXPECT_FALSE(fs::exists(output)) << "no summary line made a new file";
  }
}

// A shell command for `desktop.run`: an inventory of `folder` into `output`
// from the command line, in the session of the desktop's program, its
// request on standard input; it prints the run's standard error and then
// its exit code.
std::string command_line_inventory(const Desktop& desktop, const fs::path& folder, const fs::path& output) {
  const nlohmann::json request{{"folder", folder.string()},
                               {"output", output.string()},
                               {"options",
                                {{"sha1", false},
                                 {"sha256", false},
                                 {"blake3", false},
                                 {"indent", false},
                                 {"video", nlohmann::json::array()},
                                 {"sandbox", false}}}};
  std::string environment = "env -i";
  for (const auto& [name, value] : desktop.environment()) environment += " " + name + "='" + value + "'";
  return "printf '%s\\n' '" + request.dump() + "' | " + environment +
         " " VAMU_EXECUTABLE " --inventory 2>&1 >/dev/null; echo exit code $?";
}

TEST(
    InventoryPanel,
    a_second_window_or_a_command_line_on_the_output_another_window_writes_is_refused_and_the_file_stays_whole) {
  Desktop desktop;
  NEED(desktop);
  const fs::path documents = desktop.home() / "Documents";
  const fs::path slow = desktop.home() / "slow";
  fs::create_directories(documents);
  fs::create_directories(slow);
  // Two small files, then one whose digest takes minutes (it costs no disk).
  std::ofstream(slow / "a.txt") << "one\n";
  std::ofstream(slow / "b.txt") << "two\n";
  const int large = ::open((slow / "z-large").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(large, 0);
  ASSERT_EQ(::ftruncate(large, 64LL << 30), 0);
  ::close(large);
  const fs::path output = documents / "vamu-inventory.txt";
  const auto take = [&](const fs::path& folder, bool sandbox) {
    return nlohmann::json{{"folder", folder.string()},
                          {"output", output.string()},
                          {"options",
                           {{"sha1", false},
                            {"sha256", true},
                            {"blake3", false},
                            {"indent", false},
                            {"video", nlohmann::json::array()},
                            {"sandbox", sandbox}}}};
  };

  // Every window is a process of its own.
  Session first(desktop, {});
  NEED(first);
  Session second(desktop, {});
  NEED(second);
  // The first window's run goes on in its sandboxed process, which the
  // window's own process answers for.
  first.script("window.firstRun = window.vamu.invoke('inventory_take', " + take(slow, true).dump() +
               ").then((v) => ({ok: true, value: v}), (e) => ({ok: false, error: String(e)})); return 0");
  nlohmann::json live;
  ASSERT_TRUE(eventually(
      [&] {
        live = first.invoke("inventory_progress", {{"output", output.string()}});
        return live["ok"] == true && live["value"].is_object() && live["value"]["files"] == 3 &&
               live["value"]["read"].get<double>() > 0;
      },
      90s))
      << "the first window's run never reached its large file: " << live.dump();
  const std::string before = read_file(output);
  ASSERT_NE(before.find((slow / "b.txt").string()), std::string::npos) << before;

  const auto refused = second.invoke("inventory_take", take(documents, false));
  EXPECT_EQ(refused, (nlohmann::json{{"ok", false},
                                     {"error", "inventory: one is already writing " + output.string()}}));
  EXPECT_EQ(read_file(output), before) << "the refused run left the file alone";

  // So is an inventory from the command line, in this user's session.
  const std::string said = desktop.run(command_line_inventory(desktop, documents, output));
  EXPECT_EQ(said, "inventory: one is already writing " + output.string() + "\nexit code 1\n");
  EXPECT_EQ(read_file(output), before) << "the refused command line left the file alone";

  EXPECT_EQ(first.invoke("inventory_stop", {{"output", output.string()}})["ok"], true);
  const auto ended = first.script("return await window.firstRun");
  EXPECT_EQ(ended["ok"], true) << ended.dump();
  EXPECT_EQ(ended["value"]["stopped"], true) << ended.dump();
  const std::string after = read_file(output);
  EXPECT_EQ(after, before) << "the first run's file, whole";
  EXPECT_EQ(after.find('\0'), std::string::npos) << "no hole in it";

  // Once the first run has ended, the second window may write the file.
  fs::remove(slow / "z-large");
  const auto taken = second.invoke("inventory_take", take(slow, false));
  EXPECT_EQ(taken["ok"], true) << taken.dump();
  EXPECT_EQ(taken["value"]["files"], 2) << taken.dump();
}

}  // namespace
}  // namespace e2e
