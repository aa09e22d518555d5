#include "desktop/core/windows/file_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "desktop/core/commands/command_modules.h"
#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/dispatch/dispatcher.h"
#include "desktop/core/state/app.h"
#include "desktop/core/windows/shell.h"

namespace desktop {
namespace {

using namespace std::chrono_literals;

DialogRequest open_request(std::vector<std::string> extensions, bool folder = false, bool either = false,
                           bool multiple = false) {
  DialogRequest r;
  r.kind = "Pictures";
  r.extensions = std::move(extensions);
  r.folder = folder;
  r.either = either;
  r.multiple = multiple;
  return r;
}

TEST(DialogPlan, chooses_the_box_and_its_one_filter_from_the_request) {
  struct Case {
    const char* what;
    DialogRequest request;
    DialogBox box;
    std::optional<std::string> filter;
  };
  DialogRequest save = open_request({"txt"});
  save.save = true;
  save.multiple = true;
  DialogRequest unnamed = open_request({"jpg"});
  unnamed.kind = "";
  const Case cases[] = {
      {"files with a filter", open_request({"jpg", "png"}), DialogBox::OpenFile, "Pictures (*.jpg;*.png)"},
      {"several files", open_request({"jpg"}, false, false, true), DialogBox::OpenFiles, "Pictures (*.jpg)"},
      {"an empty kind leaves one blank", unnamed, DialogBox::OpenFile, " (*.jpg)"},
      {"no extensions, no filter", open_request({}), DialogBox::OpenFile, std::nullopt},
      {"a folder ignores the extensions", open_request({"jpg"}, true), DialogBox::OpenFolder, std::nullopt},
      {"several folders", open_request({}, true, false, true), DialogBox::OpenFolders, std::nullopt},
      {"folder and either: files, no filter", open_request({"jpg"}, true, true), DialogBox::OpenFile, std::nullopt},
      {"either: files, no filter", open_request({"jpg"}, false, true, true), DialogBox::OpenFiles, std::nullopt},
      {"save: one path, filtered", save, DialogBox::Save, "Pictures (*.txt)"},
  };
  for (const Case& c : cases) {
    const DialogPlan plan = dialog_plan(c.request);
    EXPECT_EQ(plan.box, c.box) << c.what;
    ASSERT_EQ(plan.filter.has_value(), c.filter.has_value()) << c.what;
    if (c.filter) {
      EXPECT_EQ(plan.filter->name, *c.filter) << c.what;
      EXPECT_EQ(plan.filter->extensions, c.request.extensions) << c.what;
      EXPECT_EQ(plan.filter->patterns.size(), c.request.extensions.size()) << c.what;
    }
  }
}

TEST(DialogPlan, the_start_folder_and_the_name_go_as_given) {
  DialogRequest r;
  r.start = "/home/me/Pictures/a\\b";
  r.name = "notes.txt";
  r.save = true;
  const DialogPlan plan = dialog_plan(r);
  EXPECT_EQ(plan.start, "/home/me/Pictures/a\\b") << "a backslash is an ordinary byte of a name here";
  EXPECT_EQ(plan.name, "notes.txt");
}

TEST(DialogPlan, extension_patterns_match_either_case_and_nothing_but_the_extension) {
  EXPECT_EQ(extension_pattern("jpg"), "*.[Jj][Pp][Gg]");
  EXPECT_EQ(extension_pattern("MP4"), "*.[Mm][Pp]4");
  EXPECT_EQ(extension_pattern("tar.gz"), "*.[Tt][Aa][Rr].[Gg][Zz]");
  EXPECT_EQ(extension_pattern("a*[?]\\"), "*.[Aa]\\*\\[\\?\\]\\\\");
  EXPECT_EQ(extension_pattern("é"), "*.é") << "only ASCII letters have a second case here";
}

// A shell whose file box answers what the test says and keeps what it was
// asked.
struct FakeBoxes : Shell {
  void emit(const std::string&, std::string_view, std::string) override {}
  void forget_video_surface(const std::string&) override {}
  void exit(int) override {}
  plim::Result<std::vector<std::string>> file_dialog(const DialogPlan& plan, const std::string& owner) override {
    asked = plan;
    asked_owner = owner;
    return answer;
  }
  plim::Result<std::vector<std::string>> answer = std::vector<std::string>{};
  DialogPlan asked;
  std::string asked_owner;
};

struct DialogCommands : ::testing::Test {
  App app;
  FakeBoxes shell;
  BlockingPool pool;
  CommandTable table{dialog_commands()};
  Dispatcher dispatcher{table, app, pool};

  DialogCommands() { app.shell = &shell; }

  Answer call(const std::string& name, const std::string& args) {
    auto answered = std::make_shared<std::promise<Answer>>();
    auto future = answered->get_future();
    EXPECT_TRUE(dispatcher.invoke({name, args, "window-2", [answered](Answer a) { answered->set_value(a); }}));
    EXPECT_EQ(future.wait_for(60s), std::future_status::ready);
    return future.get();
  }
};

constexpr const char* all_open_keys =
    R"({"folder":false,"either":false,"multiple":true,"start":"/home/me","kind":"Pictures","extensions":["jpg"]})";

TEST_F(DialogCommands, dialog_open_hands_the_request_over_and_answers_every_path) {
  shell.answer = std::vector<std::string>{"/home/me/a.jpg", "/home/me/b.jpg"};
  const Answer a = call("dialog_open", all_open_keys);
  EXPECT_EQ(a.body, R"(["/home/me/a.jpg","/home/me/b.jpg"])");
  EXPECT_EQ(shell.asked_owner, "window-2");
  EXPECT_EQ(shell.asked.box, DialogBox::OpenFiles);
  EXPECT_EQ(shell.asked.start, "/home/me");
  EXPECT_EQ(shell.asked.name, "");
  ASSERT_TRUE(shell.asked.filter);
  EXPECT_EQ(shell.asked.filter->name, "Pictures (*.jpg)");
}

TEST_F(DialogCommands, a_cancelled_box_answers_nothing_and_no_failure) {
  EXPECT_EQ(call("dialog_open", all_open_keys).body, "[]");
  EXPECT_EQ(call("dialog_save", R"({"start":"","name":"a.txt","kind":"Text","extensions":[]})").body, "\"\"");
  EXPECT_EQ(shell.asked.box, DialogBox::Save);
  EXPECT_EQ(shell.asked.name, "a.txt");
  EXPECT_FALSE(shell.asked.filter) << "an empty list of extensions filters nothing";
}

TEST_F(DialogCommands, dialog_save_answers_the_first_path_chosen) {
  shell.answer = std::vector<std::string>{"/tmp/out.txt"};
  EXPECT_EQ(call("dialog_save", R"({"start":"/tmp","name":"","kind":"Text","extensions":["txt"]})").body,
            "\"/tmp/out.txt\"");
}

TEST_F(DialogCommands, a_path_that_is_not_utf8_is_answered_with_its_bytes_escaped) {
  // The file system's bytes, never the box's display name for them.
  shell.answer = std::vector<std::string>{"/a/odd_\xff\xfe.mp3", "/a/\xc3(", "/a/\xc3\xa7.png"};
  Answer a = call("dialog_open", all_open_keys);
  EXPECT_EQ(a.kind, Answer::Kind::Json);
  EXPECT_EQ(a.body, R"(["/a/odd_\udcff\udcfe.mp3","/a/\udcc3(","/a/ç.png"])");
  shell.answer = std::vector<std::string>{"/tmp/caf\xe9.txt"};
  EXPECT_EQ(call("dialog_save", R"({"start":"","name":"","kind":"","extensions":[]})").body,
            R"("/tmp/caf\udce9.txt")");
}

TEST_F(DialogCommands, failures_of_the_box_and_of_the_arguments_are_answered_as_texts) {
  Answer a;
  shell.answer = plim::failure("dialog: the choice is not a file on this machine: sftp://h/x");
  EXPECT_EQ(call("dialog_open", all_open_keys).body, "dialog: the choice is not a file on this machine: sftp://h/x");

  a = call("dialog_open", R"({"folder":false,"either":false,"start":"","kind":"","extensions":[]})");
  EXPECT_EQ(a.body, "command dialog_open: the argument multiple is missing");
  a = call("dialog_save", R"({"start":"","name":"","kind":"","extensions":"txt"})");
  EXPECT_EQ(a.body, "command dialog_save: the argument extensions must be a list of texts, not \"txt\"");
}

}  // namespace
}  // namespace desktop
