#include "desktop/core/dispatch/command_table.h"

#include <map>

#include <gtest/gtest.h>

#include "desktop/core/commands/command_modules.h"
#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/dispatch/dispatcher.h"
#include "desktop/core/state/app.h"
#include "desktop/core/state/log_buffer.h"

namespace desktop {
namespace {

// The whole table as the page knows it: every command and how it runs.
const std::map<std::string, Runs> whole_table = {
    {"window_new", Runs::Async},         {"window_note", Runs::Sync},
    {"window_engine", Runs::Sync},       {"window_drag", Runs::Sync},
    {"window_frame", Runs::Sync},        {"window_frame_set", Runs::Sync},
    {"window_fullscreen_enter", Runs::Sync}, {"window_fullscreen_leave", Runs::Sync},
    {"window_title_hide", Runs::Sync},   {"window_constraint_lift", Runs::Sync},
    {"window_video_make", Runs::Sync},   {"window_video_place", Runs::Sync},
    {"window_video_drop", Runs::Sync},   {"open_files", Runs::Sync},
    {"desktop_exit_hold", Runs::Sync},   {"log_start", Runs::Sync},
    {"log_append", Runs::Sync},          {"paths_executable", Runs::Sync},
    {"menu_text", Runs::Sync},           {"menu_enable", Runs::Sync},
    {"menu_answer", Runs::Sync},         {"menu_waiting", Runs::Sync},
    {"touch_block", Runs::Sync},         {"uptime_process", Runs::Sync},
    {"memory_report", Runs::Async},      {"panel_resolution", Runs::Async},
    {"process_open", Runs::Async},       {"dialog_open", Runs::Async},
    {"dialog_save", Runs::Async},        {"find_folders", Runs::Async},
    {"disk_readdir", Runs::Async},       {"disk_read", Runs::Async},
    {"disk_peek", Runs::Async},          {"disk_stat", Runs::Async},
    {"disk_write", Runs::Async},         {"disk_append", Runs::Async},
    {"disk_copy", Runs::Async},          {"launch_opens", Runs::Async},
    {"launch_set", Runs::Async},         {"registry_get", Runs::Sync},
    {"registry_set", Runs::Sync},        {"registry_delete", Runs::Sync},
    {"registry_opens", Runs::Sync},      {"registry_notify", Runs::Sync},
    {"media_version", Runs::Async},      {"media_start", Runs::Async},
    {"media_send", Runs::Async},         {"media_read", Runs::Async},
    {"media_stop", Runs::Async},         {"media_probe", Runs::Async},
    {"media_frame", Runs::Async},        {"thumbnail_render", Runs::Async},
    {"thumbnail_natural", Runs::Async},  {"scout_tip", Runs::Async},
    {"inventory_take", Runs::Async},     {"inventory_progress", Runs::Sync},
    {"inventory_stop", Runs::Sync},
};

TEST(CommandTable, the_whole_table_has_57_commands_27_of_them_async) {
  std::size_t async = 0;
  for (const auto& [name, runs] : whole_table) {
    EXPECT_GE(name.size(), 9u);
    EXPECT_LE(name.size(), 23u);
    async += runs == Runs::Async ? 1 : 0;
  }
  EXPECT_EQ(whole_table.size(), 57u);
  EXPECT_EQ(async, 27u);
}

TEST(CommandTable, every_registered_command_runs_as_the_table_says) {
  const CommandTable table(all_command_rows());
  for (const CommandRow& row : table.rows()) {
    auto known = whole_table.find(std::string(row.name));
    ASSERT_NE(known, whole_table.end()) << row.name << " is not a command of the page";
    EXPECT_EQ(row.runs, known->second) << row.name;
    EXPECT_EQ(table.find(row.name), &row);
  }
}

struct RealTable : ::testing::Test {
  App app;
  BlockingPool pool;
  CommandTable table{all_command_rows()};
  Dispatcher dispatcher{table, app, pool};

  Answer sync_call(const std::string& name, const std::string& args, const std::string& window = "window-1") {
    Answer got;
    bool answered = false;
    EXPECT_TRUE(dispatcher.invoke({name, args, window, [&](Answer a) {
                                     got = std::move(a);
                                     answered = true;
                                   }}));
    EXPECT_TRUE(answered) << name << " is sync and answers at once";
    return got;
  }
};

TEST_F(RealTable, commands_that_do_nothing_still_check_their_arguments) {
  struct Case {
    std::string name, args, body;
  };
  const Case cases[] = {
      {"menu_enable", R"({"menu":"file","item":"open"})", "command menu_enable: the argument enabled is missing"},
      {"menu_enable", R"({"menu":"file","item":"open","enabled":true})", "null"},
      {"menu_text", R"({"id":"a","text":"b"})", "null"},
      {"menu_text", R"({"id":1,"text":"b"})", "command menu_text: the argument id must be a text, not 1"},
      {"menu_answer", R"({"items":["a","b"]})", "null"},
      {"menu_answer", R"({"items":"a"})", "command menu_answer: the argument items must be a list of texts, not \"a\""},
      {"menu_waiting", R"({})", "\"\""},
      {"touch_block", R"({"on":true})", "null"},
      {"touch_block", R"({})", "command touch_block: the argument on is missing"},
      {"window_title_hide", R"({})", "null"},
      {"window_constraint_lift", R"({})", "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(sync_call(c.name, c.args).body, c.body) << c.name << c.args;
  EXPECT_EQ(sync_call("window_title_hide", "{}", "").body,
            "command window_title_hide: the calling web view has no window");
}

TEST_F(RealTable, open_files_answers_the_window_files_once) {
  hold_open_files(app.open_files, "window-1", {"/a/one.jpg", "/b/two.png"});
  EXPECT_EQ(sync_call("open_files", "{}").body, R"(["/a/one.jpg","/b/two.png"])");
  EXPECT_EQ(sync_call("open_files", "{}").body, "[]");
  EXPECT_EQ(sync_call("open_files", "{}", "window-2").body, "[]");
}

TEST_F(RealTable, desktop_exit_hold_keeps_the_latest_text_and_an_empty_text_drops_it) {
  sync_call("desktop_exit_hold", R"({"path":"/h/vamu.toml","text":"one"})");
  sync_call("desktop_exit_hold", R"({"path":"/h/vamu.toml","text":"two"})");
  sync_call("desktop_exit_hold", R"({"path":"/H/vamu.toml","text":"other"})");
  EXPECT_EQ(app.exit_files.texts.at("/h/vamu.toml"), "two");
  EXPECT_EQ(app.exit_files.texts.size(), 2u) << "paths are compared as texts";
  sync_call("desktop_exit_hold", R"({"path":"/h/vamu.toml","text":""})");
  EXPECT_EQ(app.exit_files.texts.count("/h/vamu.toml"), 0u);
}

TEST_F(RealTable, desktop_exit_hold_keeps_the_base_of_the_latest_hold_that_told_one) {
  sync_call("desktop_exit_hold", R"({"path":"/h/vamu.toml","text":"two","base":"one"})");
  EXPECT_EQ(app.exit_files.texts.at("/h/vamu.toml"), "two");
  EXPECT_EQ(app.exit_files.bases.at("/h/vamu.toml"), "one");
  sync_call("desktop_exit_hold", R"({"path":"/h/vamu.toml","text":"three"})");
  EXPECT_EQ(app.exit_files.bases.count("/h/vamu.toml"), 0u) << "a hold without a base is written whole";
  Answer refused = sync_call("desktop_exit_hold", R"({"path":"/h/vamu.toml","text":"four","base":4})");
  EXPECT_EQ(refused.kind, Answer::Kind::Failure);
  EXPECT_EQ(refused.body, "command desktop_exit_hold: the argument base must be a text, not 4");
  EXPECT_EQ(app.exit_files.texts.at("/h/vamu.toml"), "three");
}

TEST_F(RealTable, paths_executable_answers_the_running_program) {
  Answer a = sync_call("paths_executable", "{}");
  ASSERT_EQ(a.kind, Answer::Kind::Json);
  EXPECT_NE(a.body.find("desktop_core_test"), std::string::npos) << a.body;
}

}  // namespace
}  // namespace desktop
