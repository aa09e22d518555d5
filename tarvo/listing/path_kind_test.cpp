#include "tarvo/listing/path_kind.h"

#include <gtest/gtest.h>

#include "tarvo/listing/system_path.h"
#include "tarvo/listing/test_tree.h"

namespace tarvo {
namespace {

using testing::TempTree;

TEST(PathKind, tells_each_kind_through_links_and_names_the_special_files) {
  TempTree tree;
  const std::string file = tree.file("tone.wav", "RIFF");
  tree.folder("clips");
  const std::string fifo = tree.fifo("pipe.mp3");
  tree.socket_file("s");
  tree.link("to-pipe.srt", fifo);
  tree.link("to-file", file);
  tree.link("to-null", "/dev/null");
  tree.link("dangling", tree.path("gone"));
  struct Case {
    std::string path;
    PathKind kind;
    std::string_view name;
  };
  const Case cases[] = {
      {file, PathKind::Regular, ""},
      {tree.path("clips"), PathKind::Folder, ""},
      {tree.path("gone.wav"), PathKind::Missing, ""},
      {file + "/below", PathKind::Missing, ""},
      {tree.path("dangling"), PathKind::Missing, ""},
      {fifo, PathKind::Fifo, "FIFO"},
      {tree.path("to-pipe.srt"), PathKind::Fifo, "FIFO"},
      {tree.path("s"), PathKind::Socket, "socket"},
      {"/dev/null", PathKind::CharacterDevice, "character device"},
      {tree.path("to-null"), PathKind::CharacterDevice, "character device"},
      {tree.path("to-file"), PathKind::Regular, ""},
  };
  for (const Case& c : cases) {
    const auto kind = path_kind(c.path);
    ASSERT_TRUE(kind) << c.path << ": " << kind.error();
    EXPECT_EQ(*kind, c.kind) << c.path;
    EXPECT_EQ(special_file_name(*kind), c.name) << c.path;
    EXPECT_EQ(is_special_file(*kind), !c.name.empty()) << c.path;
  }
}

TEST(PathKind, a_path_that_cannot_be_looked_at_fails_with_the_system_text) {
  TempTree tree;
  tree.link("loop", tree.path("loop"));
  EXPECT_EQ(path_kind(tree.path("loop")).error(), "Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(path_kind(std::string("a\0b", 3)).error(), nul_in_path_text);
}

}  // namespace
}  // namespace tarvo
