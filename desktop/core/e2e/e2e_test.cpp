// The real program under Xvfb: its page, the bridge, the window turn and the
// way out.
#include <fstream>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

// Launches on a loaded machine may take long: a minute for each wait.
template <class Check>
bool patiently(Check check) {
  return eventually(check, 60s);
}

TEST(Page, loads_from_the_embedded_files_under_its_content_security_policy) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  EXPECT_EQ(page.script("return document.title"), "Vamu");
  EXPECT_EQ(page.script("return location.href"), "vamu://localhost/index.html");
  EXPECT_TRUE(patiently([&] { return page.script("return document.querySelector('#app .myShell') !== null") == true; }))
      << "the root component mounts the browsing shell";
  // The policy turns inline script away, and says so.
  const auto inline_script = page.script(
      "let blocked = false; document.addEventListener('securitypolicyviolation', () => { blocked = true });"
      "const s = document.createElement('script'); s.textContent = 'window.ranInline = true';"
      "document.head.append(s); await new Promise((r) => setTimeout(r, 200));"
      "return {ran: window.ranInline === true, blocked}");
  EXPECT_EQ(inline_script["ran"], false);
  EXPECT_EQ(inline_script["blocked"], true);
  // Both font families are served with the page.
  const auto fonts = page.script(
      "const a = await document.fonts.load('16px \"IBM Plex Mono\"'); const b = await document.fonts.load('16px Inter');"
      "return [a.length, b.length]");
  EXPECT_EQ(fonts, nlohmann::json::array({1, 1}));
  // Nowhere else: a navigation away from the page is refused.
  page.script("location.href = 'file:///etc/hostname'; await new Promise((r) => setTimeout(r, 300)); return 0");
  EXPECT_EQ(page.script("return location.href"), "vamu://localhost/index.html");
  EXPECT_EQ(page.script("return window.open('vamu://localhost/index.html') === null"), true) << "no new windows";
}

TEST(Bridge, invoke_answers_json_raw_bytes_and_failures) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  const auto engine = page.invoke("window_engine");
  ASSERT_EQ(engine["ok"], true) << engine.dump();
  EXPECT_TRUE(engine["value"].get<std::string>().starts_with("2.")) << engine.dump();
  EXPECT_EQ(page.invoke("window_note"), (nlohmann::json{{"ok", true}, {"value", ""}}));

  // Raw answers, small and large, hold exactly the file's bytes.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1000}, std::size_t{3} << 20}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919u) >> 3);
    const fs::path file = desktop.home() / ("raw-" + std::to_string(size));
    std::ofstream(file, std::ios::binary) << bytes;
    const auto read = page.invoke("disk_read", {{"path", file.string()}});
    ASSERT_EQ(read["ok"], true) << read.dump();
    EXPECT_EQ(read["value"]["bytes"], size);
    EXPECT_EQ(read["value"]["fnv"], fnv1a(bytes)) << size;
  }

  const auto missing = page.invoke("disk_read", {{"path", (desktop.home() / "missing").string()}});
  EXPECT_EQ(missing["ok"], false);
  EXPECT_NE(missing["error"].get<std::string>().find("(os error 2)"), std::string::npos) << missing.dump();

  const auto unknown = page.invoke("no_such_command");
  EXPECT_EQ(unknown, (nlohmann::json{{"ok", false}, {"error", "invoke: there is no command named no_such_command"}}));
  const auto refused = page.invoke("window_new", {{"note", 7}});
  EXPECT_EQ(refused["ok"], false) << "an ill-typed argument is refused";
}

TEST(Bridge, an_event_reaches_the_page_and_a_payload_never_runs_as_script) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  const auto heard = page.script(
      "const got = []; const stop = window.vamu.listen('video-drop', (p) => got.push(p));"
      "await window.vamu.shell('automation.emit', {event: 'video-drop', payload: {paths: ['/a b', '</script>\"']}});"
      "await window.vamu.shell('automation.emit', {event: 'other', payload: 1});"
      "await new Promise((r) => setTimeout(r, 200)); stop();"
      "await window.vamu.shell('automation.emit', {event: 'video-drop', payload: {paths: []}});"
      "await new Promise((r) => setTimeout(r, 200)); return got");
  EXPECT_EQ(heard, nlohmann::json::parse(R"([{"paths": ["/a b", "</script>\""]}])"));
  const auto injected = page.script(
      "window.ran = false;"
      "await window.vamu.shell('automation.emit', {event: 'x', payload: \"'); window.ran = true; ('\"});"
      "await new Promise((r) => setTimeout(r, 200)); return window.ran");
  EXPECT_EQ(injected, false);
}

// One burst: three copies without a note, 10 ms apart. Answers what went
// wrong, or nothing.
std::string burst_of_three(Desktop& desktop) {
  std::vector<Child> copies;
  for (int i = 0; i < 3; ++i) {
    copies.push_back(desktop.launch({}));
    std::this_thread::sleep_for(10ms);
  }
  int folded = 0;
  const bool two_folded = patiently([&] {
    folded = 0;
    for (Child& copy : copies) {
      if (copy.wait(0ms) && copy.exit_code == 0) ++folded;
    }
    return folded == 2;
  });
  if (!two_folded) return "copies that folded: " + std::to_string(folded) + "\n" + desktop.launch_logs();
  if (!patiently([&] { return desktop.visible_windows("Vamu").size() == 1; })) {
    return std::to_string(desktop.visible_windows("Vamu").size()) + " windows\n" + desktop.launch_logs();
  }
  std::this_thread::sleep_for(500ms);
  const auto windows = desktop.visible_windows("Vamu");
  if (windows.size() != 1) return std::to_string(windows.size()) + " windows after a while";

  // The window manager's close ends the last copy normally.
  desktop.run("xdotool windowactivate --sync " + windows[0] + " key --clearmodifiers alt+F4");
  for (Child& copy : copies) {
    if (copy.pid <= 0) continue;
    if (!copy.wait(60s)) return "the window manager's close did not end the copy";
    if (copy.exit_code != 0) return "the closed copy ended with " + std::to_string(copy.exit_code.value_or(-1));
  }
  return {};
}

TEST(WindowTurn, three_launches_without_a_note_within_30_ms_give_one_window) {
  // The launches fold when their copies begin within 0.2 s of each other; a
  // machine starved of time can start them further apart, so a burst that
  // did not fold is tried again, twice at most.
  std::string failure;
  for (int attempt = 0; attempt < 3; ++attempt) {
    Desktop desktop;
    NEED(desktop);
    failure = burst_of_three(desktop);
    if (failure.empty()) return;
  }
  ADD_FAILURE() << failure;
}

TEST(WindowTurn, a_launch_with_a_note_gets_its_own_window) {
  Desktop desktop;
  NEED(desktop);
  Child plain = desktop.launch({});
  Session video(desktop, {"--note=Video"});
  NEED(video);
  // The page asks for the note as it starts; it is answered once, so the
  // page took it and shows the video window rather than the browsing shell.
  EXPECT_TRUE(patiently([&] { return video.script("return document.querySelector('#app').childElementCount > 0") == true; }));
  EXPECT_EQ(video.script("return document.querySelector('#app .myShell') === null"), true);
  EXPECT_EQ(video.invoke("window_note"), (nlohmann::json{{"ok", true}, {"value", ""}})) << "answered once";
  // The video window titles itself "Video".
  EXPECT_TRUE(patiently([&] {
    return desktop.visible_windows("Vamu").size() == 1 && desktop.visible_windows("Video").size() == 1;
  }));
  EXPECT_FALSE(plain.wait(0ms)) << "the plain copy keeps its window";
}

TEST(WindowTurn, window_new_starts_a_copy_that_makes_its_own_window) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  EXPECT_TRUE(patiently([&] { return desktop.visible_windows("Vamu").size() == 1; }));
  EXPECT_EQ(page.invoke("window_new", {{"note", "Video"}}), (nlohmann::json{{"ok", true}, {"value", nullptr}}));
  EXPECT_TRUE(patiently([&] {
    return desktop.visible_windows("Vamu").size() == 1 && desktop.visible_windows("Video").size() == 1;
  })) << "a copy with a note never folds, and inherits no turn";
}

TEST(Exit, closing_the_window_writes_the_held_files_and_the_log) {
  Desktop desktop;
  // Not the settings file: the page owns that one and writes it at its start.
  const fs::path held = desktop.home() / "held.toml";
  const fs::path log = desktop.home() / "vamu-temp" / "log.txt";
  {
    Session page(desktop, {});
    NEED(page);
    EXPECT_EQ(page.invoke("log_start", {{"path", log.string()}})["ok"], true);
    EXPECT_EQ(page.invoke("log_append", {{"text", "window-1 12:00:00.000 hello\n"}})["ok"], true);
    EXPECT_EQ(page.invoke("desktop_exit_hold", {{"path", held.string()}, {"text", "[sheet]\nsize = 3\n"}})["ok"], true);
    EXPECT_FALSE(fs::exists(held)) << "nothing is written before the exit";
    page.close_window();
    EXPECT_TRUE(patiently([&] { return fs::exists(held) && fs::exists(log); }));
  }
  EXPECT_EQ(read_file(held), "[sheet]\nsize = 3\n");
  // The core's lines made at start open the log: where the driven window's
  // inspector listens, how the web view draws and how much memory its web
  // process may take.
  const std::string text = read_file(log);
  EXPECT_TRUE(std::regex_match(text, std::regex("core---- [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} inspector: the test "
                                                "mode's inspector server is on at 127\\.0\\.0\\.1:[0-9]+, which only "
                                                "programs on this machine reach\n"
                                                "core---- [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} window: the GL renderer "
                                                "is [^\n]+, so the web view draws [^\n]+\n"
                                                "core---- [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} window: a page's web "
                                                "process may take [0-9]+ MiB, and is ended past it\n"
                                                "window-1 12:00:00\\.000 hello\n")))
      << text;
  // The engine takes every memory setting it is given: one it refuses it says
  // so on the program's standard error, which the driver keeps.
  const std::string errors = read_file(desktop.home().parent_path() / "driver.log");
  EXPECT_EQ(errors.find("memory_pressure_settings"), std::string::npos) << errors;
}

}  // namespace
}  // namespace e2e
