#include "brisol/replace_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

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

}  // namespace
