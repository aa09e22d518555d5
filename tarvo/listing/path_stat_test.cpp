#include "tarvo/listing/path_stat.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tarvo/listing/test_tree.h"

namespace tarvo {
namespace {

using testing::TempTree;

void set_times(const std::string& path, timespec atime, timespec mtime) {
  const timespec times[2] = {atime, mtime};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(PathStat, tells_files_folders_and_links_apart_and_never_follows_a_final_link) {
  TempTree tree;
  const std::string file = tree.file("pic.jpg", "0123456789");
  const std::string folder = tree.folder("sub");
  const std::string to_file = tree.link("to_file", file);
  const std::string to_folder = tree.link("to_folder", folder);
  const std::string fifo = tree.fifo("pipe");
  set_times(file, {1600000000, 250000000}, {1700000000, 999999});
  set_times(to_file, {1500000000, 0}, {1400000000, 7000000});
  struct Case {
    std::string path;
    bool is_file, is_dir, is_symlink;
    std::uint64_t size;
  };
  const Case cases[] = {
      {file, true, false, false, 10},
      {folder, false, true, false, 0},
      {to_file, false, false, true, file.size()},
      {to_folder, false, false, true, folder.size()},
      {fifo, true, false, false, 0},
      {folder + "/", false, true, false, 0},
  };
  for (const Case& c : cases) {
    auto s = path_stat(c.path);
    ASSERT_TRUE(s) << c.path << ": " << s.error();
    EXPECT_EQ(s->is_file, c.is_file) << c.path;
    EXPECT_EQ(s->is_dir, c.is_dir) << c.path;
    EXPECT_EQ(s->is_symlink, c.is_symlink) << c.path;
    EXPECT_EQ(s->size, c.size) << c.path;
  }
  auto s = path_stat(file);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->atime, FileMillis{1600000000250});
  EXPECT_EQ(s->mtime, FileMillis{1700000000000});
  s = path_stat(to_file);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->atime, FileMillis{1500000000000}) << "the link's own times";
  EXPECT_EQ(s->mtime, FileMillis{1400000000007});
}

TEST(LinkTarget, is_where_a_link_leads_through_every_link_on_the_way) {
  TempTree tree;
  const std::string file = tree.file("pictures/b_green.png", "png");
  tree.folder("elsewhere");
  const std::string near = tree.link("pictures/link_to_green.png", "b_green.png");
  const std::string far = tree.link("elsewhere/link.png", "../pictures/link_to_green.png");
  const std::string to_folder = tree.link("to_pictures", "pictures");
  const std::string through = tree.path("to_pictures/b_green.png");
  const std::string dangling = tree.link("pictures/gone.png", "missing.png");
  const std::string real = std::filesystem::canonical(file).string();
  struct Case {
    std::string path, target;
  };
  const Case cases[] = {
      {near, real},
      {far, real},  // a link to a link, by a relative way up
      {to_folder, std::filesystem::canonical(tree.path("pictures")).string()},
      {dangling, ""},
      {file, ""},
      {through, ""},  // a file reached through a linked folder is no link itself
      {tree.path("pictures"), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(link_target(c.path), c.target) << c.path;
}

TEST(PathStat, birth_time_is_the_systems_or_zero) {
  TempTree tree;
  const std::string file = tree.file("new");
  struct statx st {};
  ASSERT_EQ(::statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &st), 0);
  auto s = path_stat(file);
  ASSERT_TRUE(s);
  if ((st.stx_mask & STATX_BTIME) == 0) {
    EXPECT_EQ(s->birthtime, 0u);
  } else {
    EXPECT_EQ(s->birthtime, file_millis(st.stx_btime.tv_sec, st.stx_btime.tv_nsec));
    EXPECT_GT(s->birthtime, FileMillis{1600000000000});
  }
}

TEST(PathStat, times_before_1970_are_zero) {
  TempTree tree;
  const std::string file = tree.file("old");
  set_times(file, {-1, 500000000}, {-315619200, 0});
  auto s = path_stat(file);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->atime, 0u);
  EXPECT_EQ(s->mtime, 0u);
}

TEST(PathStat, failures_are_the_systems_text) {
  TempTree tree;
  tree.file("plain");
  struct Case {
    std::string path, failure;
  };
  const Case cases[] = {
      {tree.path("missing"), "No such file or directory (os error 2)"},
      {"", "No such file or directory (os error 2)"},
      {tree.path("plain/x"), "Not a directory (os error 20)"},
      {tree.path("plain") + std::string(1, '\0'), "disk: the path holds a NUL character"},
      {"/" + std::string(5000, 'x'), "File name too long (os error 36)"},
  };
  for (const Case& c : cases) {
    auto s = path_stat(c.path);
    ASSERT_FALSE(s) << c.path;
    EXPECT_EQ(s.error(), c.failure);
  }
}

TEST(FileMillis, counts_past_64_bits_are_written_whole) {
  EXPECT_EQ(millis_text(0), "0");
  EXPECT_EQ(millis_text(file_millis(1, 2000000)), "1002");
  EXPECT_EQ(millis_text(file_millis(INT64_MAX, 999999999)), "9223372036854775807999");
}

}  // namespace
}  // namespace tarvo
