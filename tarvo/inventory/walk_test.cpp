#include "tarvo/inventory/walk.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tarvo/listing/test_tree.h"

namespace tarvo::inventory {
namespace {

using testing::TempTree;

std::string line_of(const std::string& root, const WalkItem& item) {
  std::string path = item.path;
  if (path.starts_with(root)) path = path.substr(root.size());
  std::string line =
      std::string(kind_name(item.kind)) + " " + (path.empty() ? "." : path) + " " + std::to_string(item.size);
  if (!item.detail.empty()) line += " (" + item.detail + ")";
  return line;
}

// "kind path size" for each item, the paths below the root relative to it;
// `meanwhile` runs once the item whose line ends with `after` is answered.
std::vector<std::string> walked(const std::string& root, const std::string& after = {},
                                const std::function<void()>& meanwhile = {}) {
  std::vector<std::string> out;
  Walker walker = walk_begin(root);
  while (auto item = walk_next(walker)) {
    out.push_back(line_of(root, *item));
    if (meanwhile && out.back().ends_with(after)) meanwhile();
  }
  EXPECT_FALSE(walk_next(walker)) << "a walk that is over stays over";
  return out;
}

std::size_t open_descriptors() {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

void swap_in(const std::string& path, const std::function<void(const std::string&)>& make) {
  std::filesystem::rename(path, path + "-old");
  make(path);
}

TEST(InventoryWalk, files_come_before_subfolders_each_in_byte_order) {
  TempTree tree;
  tree.file("b.txt", "bb");
  tree.file("a/z", "z");
  tree.folder("a/empty");
  tree.file("B", "12345");
  tree.file("a.txt");
  tree.folder("C");
  EXPECT_EQ(walked(tree.root()), (std::vector<std::string>{
                                     "Folder . 0",
                                     "File /B 5",
                                     "File /a.txt 0",
                                     "File /b.txt 2",
                                     "Folder /C 0",
                                     "Folder /a 0",
                                     "File /a/z 1",
                                     "Folder /a/empty 0",
                                 }));
}

TEST(InventoryWalk, links_fifos_and_sockets_are_items_that_are_never_opened) {
  TempTree tree;
  tree.folder("target");
  tree.file("target/inside", "x");
  tree.link("to-folder", tree.path("target"));
  tree.link("dangling", tree.path("nowhere"));
  tree.fifo("pipe");
  const std::string socket_path = tree.path("socket");
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(s, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(walked(tree.root()), (std::vector<std::string>{
                                     "Folder . 0",
                                     "Link /dangling 0",
                                     "Reparse /pipe 0",
                                     "Reparse /socket 0",
                                     "Link /to-folder 0",
                                     "Folder /target 0",
                                     "File /target/inside 1",
                                 }));
  ::close(s);
}

// A folder swapped for something else after its parent was listed: the walk
// enters only the folder it listed, and answers whatever stands there now as
// what it is, following no link out of the tree.
TEST(InventoryWalk, a_folder_swapped_after_the_listing_is_answered_as_what_now_stands_there) {
  TempTree outside;
  outside.file("doc/secret", "s");
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    std::string line;
  };
  const Case cases[] = {
      {"a link out of the tree",
       [&](const std::string& p) { std::filesystem::create_directory_symlink(outside.path("doc"), p); },
       "Link /b-folder 0"},
      {"a file", [](const std::string& p) { std::ofstream(p) << "123"; }, "File /b-folder 3"},
      {"another folder", [&](const std::string& p) { std::filesystem::create_directories(p + "/inside"); },
       "Refused /b-folder 0 (replaced since its folder was listed)"},
  };
  for (const auto& c : cases) {
    TempTree tree;
    tree.file("a-slow/f", "f");
    tree.file("b-folder/x", "x");
    const std::vector<std::string> lines =
        walked(tree.root(), "/a-slow/f 1", [&] { swap_in(tree.path("b-folder"), c.make); });
    EXPECT_EQ(lines, (std::vector<std::string>{"Folder . 0", "Folder /a-slow 0", "File /a-slow/f 1", c.line}))
        << c.name;
  }
}

// Entries are opened by name relative to the folder the walker holds: the
// item names that descriptor, which leads to the listed folder even when its
// path now leads elsewhere.
TEST(InventoryWalk, an_item_names_the_descriptor_of_the_folder_it_was_listed_in) {
  TempTree tree;
  tree.file("sub/f", "f");
  Walker walker = walk_begin(tree.root());
  ASSERT_TRUE(walk_next(walker));  // the root
  ASSERT_TRUE(walk_next(walker));  // sub, listed and held
  std::filesystem::rename(tree.path("sub"), tree.path("moved"));
  std::filesystem::create_directory_symlink("/", tree.path("sub"));
  const auto f = walk_next(walker);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->path, tree.path("sub/f"));
  struct stat by_folder {};
  struct stat real {};
  ASSERT_EQ(::fstatat(f->folder, "f", &by_folder, AT_SYMLINK_NOFOLLOW), 0);
  ASSERT_EQ(::stat(tree.path("moved/f").c_str(), &real), 0);
  EXPECT_EQ(by_folder.st_ino, real.st_ino);
  EXPECT_EQ(f->inode, real.st_ino);
}

// 500 levels and more than the walker holds at once: the descriptors stay
// bounded, every level is walked, and the way back up finds each parent
// again, or says that it is gone.
TEST(InventoryWalk, deep_trees_are_walked_with_a_bounded_number_of_descriptors) {
  TempTree tree;
  std::string deep = "d1";
  for (int level = 2; level <= 500; ++level) deep += "/d";
  tree.file(deep + "/bottom", "b");
  tree.file("d1/e/after", "a");
  tree.file("z/last", "l");
  const std::size_t before = open_descriptors();
  std::size_t most = 0;
  std::vector<std::string> lines;
  Walker walker = walk_begin(tree.root());
  while (auto item = walk_next(walker)) {
    lines.push_back(line_of(tree.root(), *item));
    most = std::max(most, open_descriptors());
  }
  EXPECT_LE(most, before + held_folders + 1);
  ASSERT_EQ(lines.size(), 1 + 500 + 1 + 2 + 2u);
  EXPECT_EQ(lines[501], "File /" + deep + "/bottom 1");
  EXPECT_EQ(
      std::vector<std::string>(lines.end() - 4, lines.end()),
      (std::vector<std::string>{"Folder /d1/e 0", "File /d1/e/after 1", "Folder /z 0", "File /z/last 1"}));

  // Moved or swapped while the walk was far below it.
  TempTree outside;
  outside.file("e/stolen", "s");
  struct Case {
    const char* name;
    std::function<void(TempTree&)> change;
    std::vector<std::string> tail;
  };
  const Case cases[] = {
      {"d1 renamed: its descriptor is found again through its child",
       [](TempTree& t) { std::filesystem::rename(t.path("d1"), t.path("d1-moved")); },
       {"Folder /d1/e 0", "File /d1/e/after 1", "Folder /z 0", "File /z/last 1"}},
      {"the child moved away: d1 is found again by name from the root",
       [](TempTree& t) { std::filesystem::rename(t.path("d1/d"), t.path("away")); },
       {"Folder /d1/e 0", "File /d1/e/after 1", "Folder /z 0", "File /z/last 1"}},
      {"the child moved away and d1 swapped for a link: d1 is gone",
       [&](TempTree& t) {
         std::filesystem::rename(t.path("d1/d"), t.path("away"));
         swap_in(t.path("d1"),
                 [&](const std::string& p) { std::filesystem::create_directory_symlink(outside.root(), p); });
       },
       {"Refused /d1 0 (replaced since its folder was listed)", "Folder /z 0", "File /z/last 1"}},
  };
  for (const auto& c : cases) {
    TempTree t;
    t.file(deep + "/bottom", "b");
    t.file("d1/e/after", "a");
    t.file("z/last", "l");
    const auto got = walked(t.root(), "/bottom 1", [&] { c.change(t); });
    ASSERT_GE(got.size(), c.tail.size()) << c.name;
    EXPECT_EQ(std::vector<std::string>(got.end() - static_cast<std::ptrdiff_t>(c.tail.size()), got.end()),
              c.tail)
        << c.name;
    EXPECT_EQ(got.size(), 502 + c.tail.size()) << c.name;
  }
}

TEST(InventoryWalk, the_root_follows_links_and_keeps_the_path_it_was_given) {
  TempTree tree;
  tree.file("real/f", "123");
  tree.link("alias", tree.path("real"));
  Walker walker = walk_begin(tree.path("alias") + "/");
  EXPECT_EQ(walk_next(walker)->path, tree.path("alias") + "/");
  EXPECT_EQ(walk_next(walker)->path, tree.path("alias") + "/f");
  EXPECT_FALSE(walk_next(walker));
}

TEST(InventoryWalk, a_root_that_is_no_folder_is_one_refused_item) {
  TempTree tree;
  tree.file("file", "x");
  tree.fifo("pipe");
  EXPECT_EQ(walked(tree.path("missing")),
            std::vector<std::string>{"Refused . 0 (No such file or directory (os error 2))"});
  EXPECT_EQ(walked(tree.path("file")), std::vector<std::string>{"Refused . 0 (not a folder)"});
  EXPECT_EQ(walked(tree.path("pipe")), std::vector<std::string>{"Refused . 0 (not a folder)"});
  EXPECT_EQ(walked(std::string("a\0b", 3)), std::vector<std::string>{"Refused . 0 (disk: the path holds a NUL character)"});
}

TEST(InventoryWalk, a_folder_that_cannot_be_listed_is_refused_in_its_place) {
  TempTree tree;
  tree.file("locked/secret", "s");
  tree.file("open/f", "f");
  ASSERT_EQ(::chmod(tree.path("locked").c_str(), 0), 0);
  VAMU_IN_CONFINED_CHILD(tree.root(), [] {
    EXPECT_EQ(walked("/"), (std::vector<std::string>{
                               "Folder . 0",
                               "Refused locked 0 (Permission denied (os error 13))",
                               "Folder open 0",
                               "File open/f 1",
                           }));
  });
}

// The kernel's own folders as the root: one item that says why they are not
// walked, never an empty walk.
TEST(InventoryWalk, a_pseudo_file_system_as_the_root_is_one_refused_item_that_says_so) {
  std::vector<std::string> roots;
  for (const char* root : {"/proc", "/sys"}) {
    if (::access(root, R_OK) == 0) roots.push_back(root);
  }
  // /dev is the kernel's devtmpfs on a machine, a plain tmpfs in some containers.
  if (std::ifstream mounts("/proc/self/mountinfo"); mounts) {
    for (std::string line; std::getline(mounts, line);) {
      if (line.find(" /dev ") != std::string::npos && line.find(" - devtmpfs ") != std::string::npos) {
        roots.push_back("/dev");
      }
    }
  }
  if (roots.empty()) GTEST_SKIP() << "no pseudo file system here";
  for (const std::string& root : roots) {
    EXPECT_EQ(walked(root), std::vector<std::string>{"Refused . 0 (a pseudo file system, not walked)"})
        << root;
  }
}

TEST(InventoryWalk, same_path_compares_components) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"/x/out.txt", "/x/out.txt", true},   {"/x//out.txt", "/x/out.txt", true},
      {"/x/./out.txt", "/x/out.txt", true}, {"/x/out.txt/", "/x/out.txt", true},
      {"./out.txt", "./out.txt", true},     {"out.txt", "./out.txt", false},
      {"/X/out.txt", "/x/out.txt", false},  {"/x/out.txt", "/x", false},
      {"/x/../out.txt", "/out.txt", false}, {"x/out.txt", "/x/out.txt", false},
      {"a\\b", "a/b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(same_path(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace tarvo::inventory
