// window_note, window_engine and window_new through the dispatcher, the way
// a page calls them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "desktop/core/commands/command_modules.h"
#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/dispatch/dispatcher.h"
#include "desktop/core/state/app.h"
#include "desktop/core/windows/shell.h"
#include "desktop/core/windows/window_copy.h"
#include "desktop/core/windows/window_notes.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace desktop {
namespace {

struct EngineShell : Shell {
  void emit(const std::string&, std::string_view, std::string) override {}
  void forget_video_surface(const std::string&) override {}
  void exit(int) override {}
  plim::Result<std::string> engine_version() override { return std::string("2.50.6"); }
};

struct Harness {
  App app;
  BlockingPool pool;
  CommandTable table{all_command_rows()};
  Dispatcher dispatcher{table, app, pool};

  // Waits for the answer through a promise, so one helper serves sync commands and pool ones
  // alike. A second answer to one call would make set_value throw.
  Answer call(const std::string& name, const std::string& args, const std::string& window = "window-1") {
    std::promise<Answer> answered;
    auto future = answered.get_future();
    const bool known = dispatcher.invoke({name, args, window, [&](Answer a) { answered.set_value(std::move(a)); }});
    EXPECT_TRUE(known) << name;
    EXPECT_EQ(future.wait_for(60s), std::future_status::ready);
    return future.get();
  }
};

// Notes are kept per window label and reading one takes it away: window-71's second call gets an
// empty text, while window-72's note is still there afterwards.
TEST(WindowCommands, window_note_answers_the_calling_windows_note_once) {
  Harness h;
  add_window_note("window-71", "Video");
  add_window_note("window-72", "Other");
  EXPECT_EQ(h.call("window_note", "{}", "window-71").body, "\"Video\"");
  EXPECT_EQ(h.call("window_note", "{}", "window-71").body, "\"\"");
  EXPECT_EQ(h.call("window_note", "{}", "window-72").body, "\"Other\"");
  add_window_note("window-73", "");
  EXPECT_EQ(h.call("window_note", "{}", "window-73").body, "\"\"") << "an empty note is no note";
}

TEST(WindowCommands, window_engine_answers_the_web_engines_version) {
  Harness h;
  // The shell pointer has not been set yet, so this call takes the command's failure path.
  EXPECT_EQ(h.call("window_engine", "{}").kind, Answer::Kind::Failure) << "no shell, no engine";
  EngineShell shell;
  h.app.shell = &shell;
  const Answer a = h.call("window_engine", "{}");
  EXPECT_EQ(a.kind, Answer::Kind::Json);
  EXPECT_EQ(a.body, "\"2.50.6\"");
}

TEST(WindowCommands, window_new_without_a_note_text_is_refused) {
  Harness h;
  // The key is present but holds a number, so the refusal must name the key rather than treat 5 as
  // a text.
  const Answer a = h.call("window_new", R"({"note": 5})");
  EXPECT_EQ(a.kind, Answer::Kind::Failure);
  EXPECT_NE(a.body.find("note"), std::string::npos) << a.body;
}

struct Folder {
  fs::path path;
  Folder() {
    // mkdtemp writes the chosen name over the six X's, so it needs a writable buffer of our own.
    std::string pattern = (fs::temp_directory_path() / "vamu-copy-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() { fs::remove_all(path); }
};

// The copy moves its report into place whole, once written.
std::string read_when_there(const fs::path& path) {
  // Past the deadline the file is still missing, the stream fails to open and the result is empty,
  // so the comparison fails instead of the test hanging.
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (!fs::exists(path) && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(10ms);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(WindowCopy, a_copy_gets_only_the_note_and_nothing_of_this_process_but_its_environment) {
  Folder folder;
  const fs::path program = folder.path / "copy.sh";
  const fs::path report = folder.path / "report.txt";
  {
    // The inner scope closes the script before it is started; Linux refuses to execute a file
    // still open for writing.
    std::ofstream script(program);
    // $$ stays the script's own process id even inside $(...), so the descriptors read are the
    // copy's and not those of readlink.
    script << "#!/bin/sh\n"
              "fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); leak=$([ -e /proc/$$/fd/47 ] && echo leaked)\n"
              "{ echo \"args:$#:$1\"; echo \"$fds\"; echo \"$leak\"; echo \"env:$VAMU_COPY_PROBE\"; } > " +
                  report.string() + ".part\nmv " + report.string() + ".part " + report.string() + "\n";
  }
  fs::permissions(program, fs::perms::owner_all);
  // A descriptor this process left inheritable must not reach the copy.
  const int leaky = ::open("/dev/zero", O_RDONLY);
  // dup2 leaves close-on-exec off on the new descriptor, so 47 would pass through exec unless the
  // start closes it.
  ASSERT_GE(::dup2(leaky, 47), 0);
  ::setenv("VAMU_COPY_PROBE", "inherited", 1);
  ASSERT_TRUE(start_window_copy(program.string(), "Video dropped"));
  ::close(47);
  ::close(leaky);
  ::unsetenv("VAMU_COPY_PROBE");
  // One argument, three standard streams on /dev/null, then an empty line where "leaked" would
  // stand, then the inherited variable.
  EXPECT_EQ(read_when_there(report), "args:1:--note=Video dropped\n/dev/null\n/dev/null\n/dev/null\n\nenv:inherited\n");
}

TEST(WindowCopy, a_program_that_cannot_start_fails_with_the_systems_text) {
  auto started = start_window_copy("/nonexistent/vamu", "");
  ASSERT_FALSE(started);
  // The failure to execute has to come back to the caller as errno 2, ENOENT, with its text.
  EXPECT_EQ(started.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace desktop
