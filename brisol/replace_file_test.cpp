#include "brisol/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "plim/unique_fd.h"

namespace fs = std::filesystem;

namespace {

struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vamu-replace-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, ec);
    fs::remove_all(path, ec);
  }
};

std::string content(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ReplaceFile, writes_a_new_file_and_replaces_an_old_one_whole) {
  TempFolder t;
  const auto file = (t.path / "vamu.toml").string();
  ASSERT_TRUE(brisol::replace_file(file, "a long first text\n"));
  EXPECT_EQ(content(file), "a long first text\n");
  ASSERT_TRUE(brisol::replace_file(file, "short\n"));
  EXPECT_EQ(content(file), "short\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path), fs::directory_iterator()), 1)
      << "no temporary file is left behind";
}

TEST(ReplaceFile, keeps_the_permissions_of_the_file_it_replaces) {
  TempFolder t;
  const auto file = (t.path / "private").string();
  ASSERT_TRUE(brisol::replace_file(file, "one"));
  ::chmod(file.c_str(), 0600);
  ASSERT_TRUE(brisol::replace_file(file, "two"));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ReplaceFile, writes_through_a_link_and_keeps_the_link) {
  TempFolder t;
  const auto real = t.path / "real.toml";
  const auto link = t.path / "vamu.toml";
  std::ofstream(real) << "old";
  fs::create_symlink(real, link);
  ASSERT_TRUE(brisol::replace_file(link.string(), "new"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(content(real), "new");
}

TEST(ReplaceFile, every_kind_of_link_keeps_pointing_where_it_did) {
  struct Case {
    std::string what;
    std::string link_to;  // the link's own text; "{}" stands for the test's folder
    std::string written;  // the file that must hold the new text, under the folder
  };
  const Case cases[] = {
      {"absolute", "{}/real.toml", "real.toml"},
      {"relative", "real.toml", "real.toml"},
      {"into a folder", "inner/real.toml", "inner/real.toml"},
      {"through a second link", "second", "real.toml"},
      {"to a file not there yet", "inner/new.toml", "inner/new.toml"},
  };
  for (const Case& c : cases) {
    TempFolder t;
    fs::create_directory(t.path / "inner");
    std::ofstream(t.path / "real.toml") << "old";
    std::ofstream(t.path / "inner" / "real.toml") << "old";
    fs::create_symlink("real.toml", t.path / "second");
    std::string text = c.link_to;
    if (text.starts_with("{}")) text = t.path.string() + text.substr(2);
    const auto link = t.path / "vamu.toml";
    fs::create_symlink(text, link);

    ASSERT_TRUE(brisol::replace_file(link.string(), "new")) << c.what;
    EXPECT_TRUE(fs::is_symlink(link)) << c.what;
    EXPECT_EQ(fs::read_symlink(link).string(), text) << c.what;
    EXPECT_EQ(content(t.path / c.written), "new") << c.what;
    EXPECT_TRUE(fs::is_symlink(t.path / "second")) << c.what;
  }
}

TEST(ReplaceFile, a_link_loop_fails_and_stays_a_loop) {
  TempFolder t;
  fs::create_symlink("b", t.path / "a");
  fs::create_symlink("a", t.path / "b");
  auto written = brisol::replace_file((t.path / "a").string(), "x");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Too many levels of symbolic links (os error 40)");
  EXPECT_TRUE(fs::is_symlink(t.path / "a"));
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path), fs::directory_iterator()), 2);
}

TEST(ReplaceFile, permissions_stand_whole_and_a_new_file_follows_the_umask) {
  for (const mode_t mode : {0600u, 0640u, 0666u, 0755u, 0400u}) {
    TempFolder t;
    const auto file = (t.path / "vamu.toml").string();
    std::ofstream(file) << "old";
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    ASSERT_TRUE(brisol::replace_file(file, "new")) << std::oct << mode;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(content(file), "new");
  }
  TempFolder t;
  const mode_t before = ::umask(027);
  const auto file = (t.path / "new.toml").string();
  const bool written = brisol::replace_file(file, "new").has_value();
  ::umask(before);
  ASSERT_TRUE(written);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "0666 less the umask, as any new file";
}

TEST(ReplaceFile, a_file_made_read_only_is_refused_as_a_write_into_it_would_be) {
  TempFolder t;
  const auto file = (t.path / "vamu.toml").string();
  std::ofstream(file) << "frozen";
  ::chmod(file.c_str(), 0444);
  // As a user who is not root: the folder is theirs, the file is read-only.
  constexpr uid_t nobody = 65534;
  ASSERT_EQ(::chown(t.path.c_str(), nobody, nobody), 0);
  ASSERT_EQ(::chown(file.c_str(), nobody, nobody), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
    auto written = brisol::replace_file(file, "thawed");
    ::_exit(!written && written.error() == "Permission denied (os error 13)" ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot become another user here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write failed with Permission denied";
  EXPECT_EQ(content(file), "frozen");
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path), fs::directory_iterator()), 1);
}

TEST(ReplaceFile, a_fifo_is_written_in_place_and_stays_a_fifo) {
  TempFolder t;
  const auto fifo = (t.path / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto alone = brisol::replace_file(fifo, "x");
  ASSERT_FALSE(alone) << "a FIFO without a reader is not waited on";
  EXPECT_EQ(alone.error(), "No such device or address (os error 6)");

  const plim::UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(reader);
  ASSERT_TRUE(brisol::replace_file(fifo, "through"));
  char got[16] = {};
  EXPECT_EQ(::read(reader.get(), got, sizeof got), 7);
  EXPECT_EQ(std::string(got), "through");
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path), fs::directory_iterator()), 1);
}

TEST(ReplaceFile, an_empty_path_or_one_holding_a_nul_is_refused) {
  TempFolder t;
  auto written = brisol::replace_file((t.path / "a").string() + std::string("\0b", 2), "x");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "disk: the path holds a NUL character");
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path), fs::directory_iterator()), 0);
  auto empty = brisol::replace_file("", "x");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "No such file or directory (os error 2)");
}

TEST(ReplaceFile, a_missing_folder_fails_with_the_system_text_and_creates_nothing) {
  TempFolder t;
  const auto file = (t.path / "absent" / "file").string();
  auto written = brisol::replace_file(file, "text");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(t.path / "absent"));
}

TEST(ReplaceFile, a_failed_write_leaves_the_old_content_whole) {
  TempFolder t;
  const auto file = (t.path / "vamu.toml").string();
  ASSERT_TRUE(brisol::replace_file(file, "the old settings\n"));
  // A write cut off half way (a full disk, a quota): in a child whose file
  // size limit lets only 64 bytes through, as root too.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64, 64};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto written = brisol::replace_file(file, std::string(4096, 'x'));
    ::_exit(!written && written.error().ends_with("(os error 27)") ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write failed with EFBIG";
  EXPECT_EQ(content(file), "the old settings\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path), fs::directory_iterator()), 1);
  // A target that is a folder cannot be replaced, and stays a folder.
  const auto folder = (t.path / "folder").string();
  fs::create_directory(folder);
  EXPECT_FALSE(brisol::replace_file(folder, "x"));
  EXPECT_TRUE(fs::is_directory(folder));
}

// A home folder that takes no new file while the settings file in it may be
// written: the file is written in place, since no replace is possible there.
// Root passes every permission check, so each case makes the folder refuse
// in a child process in a way root feels too; a case that cannot be set up
// here is skipped with its reason.
TEST(ReplaceFile, a_writable_file_in_a_folder_that_takes_no_new_file_is_written_in_place) {
  // Each arrangement runs in the child, before the write; it answers the
  // path to write, or "" when it cannot be set up.
  struct Case {
    std::string what;
    std::string (*arrange)(const fs::path& folder, const fs::path& file);
  };
  const Case cases[] = {
      {"a folder the user may not write (EACCES)",
       [](const fs::path& folder, const fs::path& file) -> std::string {
         // Root's folder, the user's file, as a shared or managed home has them.
         constexpr uid_t nobody = 65534;
         if (::chmod(folder.parent_path().c_str(), 0755) != 0 || ::chmod(folder.c_str(), 0755) != 0 ||
             ::chown(file.c_str(), nobody, nobody) != 0)
           return "";
         if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) return "";
         return file.string();
       }},
      {"a folder on a read-only mount with the file mounted writable (EROFS)",
       [](const fs::path& folder, const fs::path& file) -> std::string {
         // In a mount namespace of the child's own, gone when it ends.
         if (::unshare(CLONE_NEWNS) != 0) return "";
         if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "";
         const fs::path view = folder.parent_path() / "view";
         std::error_code error;
         fs::create_directory(view, error);
         if (::mount(folder.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) != 0) return "";
         if (::mount(nullptr, view.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) return "";
         const fs::path shown = view / file.filename();
         if (::mount(file.c_str(), shown.c_str(), nullptr, MS_BIND, nullptr) != 0) return "";
         // The folder refuses root too; the file does not.
         const int probe = ::open((view / "probe").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
         if (probe >= 0 || errno != EROFS) return "";
         return shown.string();
       }},
  };
  for (const Case& c : cases) {
    TempFolder t;
    const fs::path folder = t.path / "home";
    fs::create_directory(folder);
    const fs::path file = folder / "vamu.toml";
    std::ofstream(file) << "the old settings, longer than the new ones\n";
    ::chmod(file.c_str(), 0640);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string path = c.arrange(folder, file);
      if (path.empty()) ::_exit(2);
      auto written = brisol::replace_file(path, "the new settings\n");
      ::_exit(written ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << c.what;
    if (WEXITSTATUS(status) == 2) {
      std::cout << "[  SKIPPED ] " << c.what << ": cannot be arranged here\n";
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.what << ": the write failed";
    EXPECT_EQ(content(file), "the new settings\n") << c.what;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << c.what << ": the file is the same file";
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << c.what << ": nothing else was made";
  }
}

// Where the folder refuses, a file that may not be written is still refused.
TEST(ReplaceFile, a_folder_that_takes_no_new_file_and_a_read_only_file_leave_the_file_as_it_was) {
  TempFolder t;
  const fs::path folder = t.path / "home";
  fs::create_directory(folder);
  const fs::path file = folder / "vamu.toml";
  std::ofstream(file) << "frozen";
  constexpr uid_t nobody = 65534;
  ASSERT_EQ(::chmod(t.path.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chown(file.c_str(), nobody, nobody), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
    auto written = brisol::replace_file(file.string(), "thawed");
    ::_exit(!written && written.error() == "Permission denied (os error 13)" ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot become another user here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write failed with Permission denied";
  EXPECT_EQ(content(file), "frozen");
}

}  // namespace
