#include "tarvo/inventory/walk.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tarvo/listing/test_tree.h"

namespace tarvo::inventory {
namespace {

using testing::TempTree;

// "kind path size" for each item, the paths below the root relative to it.
std::vector<std::string> walked(const std::string& root) {
  std::vector<std::string> out;
  Walker walker = walk_begin(root);
  while (auto item = walk_next(walker)) {
    std::string path = item->path;
    if (path.starts_with(root)) path = path.substr(root.size());
    std::string line = std::string(kind_name(item->kind)) + " " + (path.empty() ? "." : path) + " " +
                       std::to_string(item->size);
    if (!item->detail.empty()) line += " (" + item->detail + ")";
    out.push_back(line);
  }
  EXPECT_FALSE(walk_next(walker)) << "a walk that is over stays over";
  return out;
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
