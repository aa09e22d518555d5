/*
 * Checks the exit write on real files, each test in a temporary folder of its own. Some tests go
 * through `exit_files_hold` and `write_exit_files`, which choose between the merge and the whole
 * write; others call `write_held_changes` directly to see its answer. The page's starting text,
 * the held text and the file on disk are varied against each other, and the file's content, or the
 * names left in the folder, tell which way was taken.
 */
#include "desktop/core/state/held_changes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "desktop/core/state/held_files.h"
#include "plim/unique_fd.h"

namespace fs = std::filesystem;

namespace desktop {
namespace {

struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vamu-held-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path); }
};

// Read and written in binary so that bytes compare exactly. A file that cannot be opened reads as
// an empty text.
std::string content(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, closed at the end of the statement, so the file is complete before
// the next line runs.
void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The two texts differ in one value, `help` in [hud], so a hold of `help_off` on the base
// `started` is exactly one change. The blanks before the comments follow the merge's padding:
// "true" gets one more than "false".
const std::string started =
    "[sheet]\nbuckets = 10 # factory 10\n\n[hud]\nhelp        = true  # factory true\ninformation = false # "
    "factory false\n";
const std::string help_off =
    "[sheet]\nbuckets = 10 # factory 10\n\n[hud]\nhelp        = false # factory true\ninformation = false # "
    "factory false\n";

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // A directory is listed in no fixed order. Sorted, "vamu.toml" comes before
  // "vamu.toml.damaged-...", which the tests rely on when they take `names[1]`.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HeldChanges, a_hold_with_a_base_puts_its_change_into_the_file_as_it_stands_at_exit) {
  TempFolder t;
  const fs::path settings = t.path / "vamu.toml";
  // The disk has 30 buckets where both the base and the held text have 10. Buckets are thus no
  // change of this window and 30 stays; only `help` is put in.
  put(settings,
      "[sheet]\nbuckets = 30 # factory 10\n\n[hud]\nhelp        = true  # factory true\ninformation = false "
      "# factory false\n");
  ExitFiles held;
  exit_files_hold(held, settings.string(), help_off, started);
  write_exit_files(held);
  EXPECT_EQ(content(settings),
            "[sheet]\nbuckets = 30 # factory 10\n\n[hud]\nhelp        = false # factory true\ninformation = "
            "false # factory false\n");
}

TEST(HeldChanges,
     a_hold_that_changed_nothing_leaves_the_file_alone_and_a_later_hold_without_a_base_writes_whole) {
  TempFolder t;
  const fs::path settings = t.path / "vamu.toml";
  put(settings, "edited by hand, not even TOML [");
  ExitFiles held;
  // Held text and base are equal, so the plan is to do nothing before the disk's text is even
  // parsed; that is why no damaged copy appears.
  exit_files_hold(held, settings.string(), started, started);
  write_exit_files(held);
  EXPECT_EQ(content(settings), "edited by hand, not even TOML [");
  EXPECT_EQ(names_in(t.path), std::vector<std::string>{"vamu.toml"});

  // The write above emptied the holds, so a based hold is set up again for the next one to
  // replace. Without a base the file is replaced without being read, and again no copy is kept.
  exit_files_hold(held, settings.string(), started, started);
  exit_files_hold(held, settings.string(), help_off);
  write_exit_files(held);
  EXPECT_EQ(content(settings), help_off) << "the later hold told no base";
}

TEST(HeldChanges, a_missing_file_gets_the_held_text_whole) {
  TempFolder t;
  const fs::path settings = t.path / "vamu.toml";
  ASSERT_TRUE(write_held_changes(settings.string(), started, help_off));
  EXPECT_EQ(content(settings), help_off);
}

TEST(HeldChanges, a_file_the_merge_cannot_read_is_kept_byte_for_byte_beside_it_before_the_held_text) {
  TempFolder t;
  const fs::path settings = t.path / "vamu.toml";
  // The list does not close on its own line, which the merge cannot read. The byte order mark and
  // the lone \xE9 are there to show that the copy is made from the raw bytes.
  const std::string damaged = "\xEF\xBB\xBF[hud]\nhelp = [\n  true,\n]\n# caf\xE9\n";
  put(settings, damaged);
  ASSERT_TRUE(write_held_changes(settings.string(), started, help_off));
  EXPECT_EQ(content(settings), help_off);
  const std::vector<std::string> names = names_in(t.path);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[1].starts_with("vamu.toml.damaged-")) << names[1];
  EXPECT_EQ(content(t.path / names[1]), damaged);
}

TEST(HeldChanges, a_file_the_merge_cannot_read_stays_when_no_copy_can_be_kept) {
  TempFolder t;
  const fs::path settings = t.path / "vamu.toml";
  const std::string damaged = "[hud]\nhelp = [\n";
  put(settings, damaged);
  // As a user who may write the file but not its folder.
  constexpr uid_t nobody = 65534;
  // `mkdtemp` makes the folder for its owner alone. With 0755 another user can open and lock it
  // and reach the file, but can create no copy in it.
  ASSERT_EQ(::chmod(t.path.c_str(), 0755), 0);
  ASSERT_EQ(::chown(settings.c_str(), nobody, nobody), 0);
  // The user is changed in a child, since the test process could not go back after `setuid`. The
  // child reports by exit code: 0 for the expected failure, 1 for anything else, 2 when it could
  // not change user.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: once the user is changed, the right to change the group is gone.
    if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
    auto written = write_held_changes(settings.string(), started, help_off);
    const bool said = !written &&
                      written.error().starts_with("settings: " + settings.string() +
                                                  " is not of the form the program writes, and keeping "
                                                  "a copy at ") &&
                      written.error().ends_with(": Permission denied (os error 13), so it was left as it is");
    ::_exit(said ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot become another user here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure names the file and the copy";
  EXPECT_EQ(content(settings), damaged);
  EXPECT_EQ(names_in(t.path), std::vector<std::string>{"vamu.toml"});
}

// Two windows closing together: the second reads the file only once the
// first has written it. Here the test is the first: it holds the lock that
// every exit takes, changes the file, and only then lets go.
TEST(HeldChanges, an_exit_reads_the_file_only_once_another_exit_has_let_go_of_its_folder) {
  TempFolder t;
  const fs::path settings = t.path / "vamu.toml";
  put(settings, started);
  // An flock belongs to the open file description, so this one shuts out the exit's own open of
  // the same folder even within one process.
  const plim::UniqueFd folder(::open(t.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder);
  ASSERT_EQ(::flock(folder.get(), LOCK_EX), 0);

  std::atomic<bool> done = false;
  std::thread exiting([&] {
    ExitFiles held;
    exit_files_hold(held, settings.string(), help_off, started);
    write_exit_files(held);
    done = true;
  });
  // Must be finished well within the five seconds after which an exit goes on without the lock.
  put(settings,
      "[sheet]\nbuckets = 30 # factory 10\n\n[hud]\nhelp        = true  # factory true\ninformation = true  "
      "# factory false\n");
  EXPECT_FALSE(done) << "the exit waited for the lock";
  ::flock(folder.get(), LOCK_UN);
  exiting.join();
  // `information = true` comes from the test's write and `help = false` from the exit; both stand
  // only if the exit read the file after that write.
  EXPECT_EQ(content(settings),
            "[sheet]\nbuckets = 30 # factory 10\n\n[hud]\nhelp        = false # factory true\ninformation = "
            "true  # factory false\n");
}

}  // namespace
}  // namespace desktop
