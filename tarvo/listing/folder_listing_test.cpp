/*
 * Checks the listings against real folders built in a temporary tree. One fixture holds a file,
 * folder, link, FIFO and odd name side by side and is read both as full entries and as a peek, so
 * the two can be compared. The other tests build their own trees for failures to open, for the
 * rounding of times and for a folder whose entries have no readable status. Entries come in no
 * fixed order, so results are keyed by name or sorted before they are compared.
 */
#include "tarvo/listing/folder_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <map>

#include "tarvo/listing/test_tree.h"

namespace tarvo {
namespace {

using testing::TempTree;

std::map<std::string, FolderEntry> by_name(const std::vector<FolderEntry>& entries) {
  std::map<std::string, FolderEntry> out;
  for (const FolderEntry& e : entries) out[e.name] = e;
  return out;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// ASSERT_EQ returns from this helper only. A failure here is recorded, but the calling test
// carries on.
void set_mtime(const std::string& path, std::int64_t seconds, long nanoseconds) {
  // The first time is the access time, left as it is by UTIME_OMIT; the second is the modification
  // time, the one the listing reports.
  const timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A folder with every kind of entry the listings tell apart.
struct Mixed : ::testing::Test {
  TempTree tree;
  void SetUp() override {
    tree.file("d/IMG_1.JPG", "12345");
    tree.file("d/photo.jpeg");
    tree.file("d/archive.tar.gz");
    tree.file("d/README");
    tree.file("d/.hidden.jpg");
    tree.folder("d/.git");
    tree.folder("d/2024");
    tree.folder("d/a b");
    // Outside "d" on purpose: it is the target of a link and must not show up in the listing.
    tree.file("pic.jpg");
    tree.link("d/to_folder", tree.path("d/2024"));
    tree.link("d/to_picture.jpg", tree.path("pic.jpg"));
    tree.link("d/dangling.jpg", tree.path("nowhere"));
    tree.fifo("d/pipe.jpg");
    tree.folder(std::string("d/bad\xFF") + "name");
  }
};

TEST_F(Mixed, readdir_lists_every_entry_once_with_its_kind_and_never_dot_entries) {
  auto listed = folder_entries(tree.path("d"));
  ASSERT_TRUE(listed) << listed.error();
  // Eight names from the files, folders and links the peek may skip are still entries here: hidden
  // ones, links and the FIFO all count towards the 13, while "." and ".." do not.
  EXPECT_EQ(listed->size(), 13u);
  auto entries = by_name(*listed);
  EXPECT_EQ(entries.count("."), 0u);
  EXPECT_EQ(entries.count(".."), 0u);
  struct Case {
    std::string name;
    bool is_file, is_dir, is_symlink;
  };
  const Case cases[] = {
      {"IMG_1.JPG", true, false, false},
      {".hidden.jpg", true, false, false},
      {".git", false, true, false},
      {"2024", false, true, false},
      {"to_folder", false, false, true},
      {"to_picture.jpg", false, false, true},
      {"dangling.jpg", false, false, true},
      {"pipe.jpg", true, false, false},
      // The name's own bytes, which lead back to it.
      {"bad\xFFname", false, true, false},
  };
  for (const Case& c : cases) {
    // Checked before the lookup below, because operator[] would add a missing name as an entry
    // with every flag false.
    ASSERT_EQ(entries.count(c.name), 1u) << c.name;
    const FolderEntry& e = entries[c.name];
    EXPECT_EQ(e.is_file, c.is_file) << c.name;
    EXPECT_EQ(e.is_dir, c.is_dir) << c.name;
    EXPECT_EQ(e.is_symlink, c.is_symlink) << c.name;
  }
  EXPECT_EQ(entries["IMG_1.JPG"].size, 5u);
  EXPECT_EQ(entries["2024"].size, 0u) << "folders state no size";
  // The size of a link is the length of the target text it stores, not the 0 or more bytes of the
  // picture it points at.
  EXPECT_EQ(entries["to_picture.jpg"].size, tree.path("pic.jpg").size()) << "a link's own size";
}

TEST_F(Mixed, peek_counts_matching_files_and_lists_plain_subfolders_only) {
  auto peek = peek_folder(tree.path("d"), {".jpg"});
  ASSERT_TRUE(peek) << peek.error();
  // IMG_1.JPG and the FIFO: not photo.jpeg, not the hidden file, not the links.
  EXPECT_EQ(peek->files, 2u);
  // The peek keeps system order, so the names are sorted first. ".git" is left out as hidden and
  // "to_folder" as a link, although it points at a folder.
  EXPECT_EQ(sorted(peek->folders), (std::vector<std::string>{"2024", "a b", "bad\xFFname"}));

  peek = peek_folder(tree.path("d"), {});
  ASSERT_TRUE(peek);
  EXPECT_EQ(peek->files, 0u) << "an empty list counts nothing";
  EXPECT_EQ(peek->folders.size(), 3u) << "and still lists the subfolders";

  peek = peek_folder(tree.path("d"), {"", ".gz"});
  ASSERT_TRUE(peek);
  EXPECT_EQ(peek->files, 2u) << "README has the empty key, archive.tar.gz the key .gz";
}

TEST(FolderListing, fails_only_when_the_folder_cannot_be_opened) {
  TempTree tree;
  tree.file("plain.txt", "x");
  tree.folder("empty");
  tree.fifo("pipe");
  struct Case {
    std::string path, failure;
  };
  // The last path is built with an explicit length of 2, as a plain literal would end at its NUL
  // and name the existing folder "empty". That failure is the program's own text and so has no
  // error number.
  const Case cases[] = {
      {tree.path("missing"), "No such file or directory (os error 2)"},
      {tree.path("missing/deeper"), "No such file or directory (os error 2)"},
      {"", "No such file or directory (os error 2)"},
      {tree.path("plain.txt"), "Not a directory (os error 20)"},
      {tree.path("plain.txt/under"), "Not a directory (os error 20)"},
      {tree.path("pipe"), "Not a directory (os error 20)"},  // refused, not waited on
      {tree.path("empty") + std::string("\0x", 2), "disk: the path holds a NUL character"},
  };
  // Both ways of listing open the folder through the same reader, so each path must give the same
  // text from both.
  for (const Case& c : cases) {
    auto entries = folder_entries(c.path);
    ASSERT_FALSE(entries) << c.path;
    EXPECT_EQ(entries.error(), c.failure) << c.path;
    auto peek = peek_folder(c.path, {".jpg"});
    ASSERT_FALSE(peek) << c.path;
    EXPECT_EQ(peek.error(), c.failure) << c.path;
  }
  // A folder without entries is a success with an empty list, which keeps it apart from a failure.
  auto empty = folder_entries(tree.path("empty"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(FolderListing, times_before_1970_and_in_its_first_millisecond_are_zero) {
  TempTree tree;
  struct Case {
    std::string name;
    std::int64_t seconds;
    long nanoseconds;
    FileMillis millis;
  };
  // The rows sit on the edges of the rounding: 999999 ns is still millisecond 0 and 1000000 ns is
  // 1. For the recent time, 1700000000 s gives 1700000000000, 123999999 ns adds 123, and the
  // remaining 999999 ns are dropped.
  const Case cases[] = {
      {"old", -86400 * 365, 0, 0},
      {"just_before", -1, 999999999, 0},
      {"first_ms", 0, 999999, 0},
      {"second_ms", 0, 1000000, 1},
      {"recent", 1700000000, 123999999, FileMillis{1700000000123}},
  };
  for (const Case& c : cases) set_mtime(tree.file(c.name), c.seconds, c.nanoseconds);
  auto entries = folder_entries(tree.root());
  ASSERT_TRUE(entries);
  auto named = by_name(*entries);
  for (const Case& c : cases) EXPECT_EQ(named[c.name].mtime, c.millis) << c.name;
}

// Read permission on a folder lets its names be listed; reading an entry's status also needs
// search permission. Here "locked" has only the first and "closed" has neither, so the one gives
// names and types and the other fails to open.
TEST(FolderListing, a_folder_that_may_be_read_but_not_searched_still_gives_its_names) {
  TempTree tree;
  tree.file("locked/a.jpg", "abc");
  tree.folder("locked/sub");
  tree.folder("closed/inside");
  ::chmod(tree.path("locked").c_str(), 0400);
  ::chmod(tree.path("closed").c_str(), 0);
  VAMU_IN_CONFINED_CHILD(tree.root(), [] {
    auto entries = folder_entries("/locked");
    ASSERT_TRUE(entries) << entries.error();
    auto named = by_name(*entries);
    ASSERT_EQ(named.size(), 2u);
    EXPECT_TRUE(named["a.jpg"].is_file);
    EXPECT_EQ(named["a.jpg"].size, 0u) << "no status could be read";
    // This needs a file system that records types in its listings. With an unknown type the status
    // would be asked, fail here, and leave "sub" classed as a file.
    EXPECT_TRUE(named["sub"].is_dir) << "the listing's own type still tells";
    auto peek = peek_folder("/locked", {".jpg"});
    ASSERT_TRUE(peek);
    // The peek loses nothing in such a folder, because it needs only the names and the recorded
    // types.
    EXPECT_EQ(peek->files, 1u);
    EXPECT_EQ(peek->folders, std::vector<std::string>{"sub"});
    auto closed = folder_entries("/closed");
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error(), "Permission denied (os error 13)");
  });
}

}  // namespace
}  // namespace tarvo
