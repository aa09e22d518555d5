/*
 * Checks the whole-file calls against real files, links, FIFOs and devices. Each test builds its
 * own TempTree, drives file_write, file_append, file_copy or file_read on paths inside it, and
 * then looks at the bytes, the modified time or the failure text. Bytes are read back with
 * file_read itself, through contents, so a fault in reading shows up in the write tests too.
 * Failure texts are compared whole, which ties the expectations to Linux error numbers and
 * wording.
 */
#include "tarvo/listing/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "tarvo/listing/test_tree.h"

namespace tarvo {
namespace {

using namespace std::chrono_literals;
using testing::TempTree;

// A failed read comes back as its error in angle brackets, so a comparison prints the reason
// instead of dereferencing an empty result.
std::string contents(const std::string& path) {
  auto bytes = file_read(path);
  return bytes ? *bytes : "<" + bytes.error() + ">";
}

// Reduces any result to one string, so calls that return bytes and calls that return nothing fit
// in the same table of cases.
template <class T>
std::string outcome(const plim::Result<T>& result) {
  return result ? "done" : result.error();
}

// lstat does not follow links, so a link counts as existing even when its target is missing.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

TEST(WholeFile, write_creates_or_empties_and_writes_every_byte) {
  TempTree tree;
  const std::string path = tree.path("f.bin");
  // The explicit length keeps all five bytes; built from the literal alone, the string would stop
  // at the leading NUL and be empty.
  const std::string binary("\0\x01\xFFzz", 5);
  ASSERT_TRUE(file_write(path, binary));
  EXPECT_EQ(contents(path), binary);
  ASSERT_TRUE(file_write(path, "ab"));
  EXPECT_EQ(contents(path), "ab") << "a shorter write leaves nothing of the old bytes";
  ASSERT_TRUE(file_write(path, ""));
  EXPECT_TRUE(exists(path));
  EXPECT_EQ(contents(path), "");
  // Three MiB with a NUL inside: file_read and write_all must carry on for as many system calls as
  // it takes, and neither may treat the NUL as an end.
  std::string large(3 << 20, 'q');
  large[12345] = '\0';
  ASSERT_TRUE(file_write(path, large));
  EXPECT_EQ(contents(path), large);
}

TEST(WholeFile, append_adds_at_the_end_and_creates_a_missing_file) {
  TempTree tree;
  const std::string path = tree.path("log.txt");
  ASSERT_TRUE(file_append(path, ""));
  EXPECT_TRUE(exists(path)) << "an empty append still creates the file";
  EXPECT_EQ(contents(path), "");
  ASSERT_TRUE(file_append(path, "one\n"));
  ASSERT_TRUE(file_append(path, ""));
  ASSERT_TRUE(file_append(path, "two \xC3\xA9\n"));
  EXPECT_EQ(contents(path), "one\ntwo \xC3\xA9\n");
}

TEST(WholeFile, copy_replaces_the_destination_and_keeps_the_modified_time) {
  TempTree tree;
  const std::string source = tree.file("a.jpg", "new bytes");
  // The old content is longer than the new, so a copy that did not truncate the destination would
  // leave a visible tail.
  const std::string destination = tree.file("b.jpg", "older and longer bytes");
  // Only the modified time is set, since UTIME_OMIT leaves the access time alone. A moment long
  // past cannot be confused with the time of the copy.
  const timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
  ASSERT_TRUE(file_copy(source, destination));
  EXPECT_EQ(contents(destination), "new bytes");
  struct stat st {};
  ASSERT_EQ(::stat(destination.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
  // The first copy went over an existing file; this one has to create its destination.
  const std::string fresh = tree.path("c.jpg");
  ASSERT_TRUE(file_copy(source, fresh));
  EXPECT_EQ(contents(fresh), "new bytes");
  EXPECT_EQ(contents(source), "new bytes");
}

TEST(WholeFile, copy_onto_the_source_itself_is_refused_and_loses_nothing) {
  TempTree tree;
  const std::string source = tree.file("a.jpg", "precious");
  const std::string hard = tree.path("hard.jpg");
  ASSERT_EQ(::link(source.c_str(), hard.c_str()), 0);
  const std::string soft = tree.link("soft.jpg", source);
  // Four names for one file: the same path, a hard link, a symbolic link and a path with a dot in
  // it. Comparing path strings would miss the last three, so file_copy compares device and inode
  // after opening both ends.
  for (const std::string& destination : {source, hard, soft, tree.path("./a.jpg")}) {
    auto copied = file_copy(source, destination);
    ASSERT_FALSE(copied) << destination;
    EXPECT_EQ(copied.error(), "disk: the source and the destination are the same file");
    // The content is checked after each refusal because the destination is already open for
    // writing by then; truncating on open would have emptied the source.
    EXPECT_EQ(contents(source), "precious") << destination;
  }
}

TEST(WholeFile, failures_are_the_systems_text_without_the_path) {
  TempTree tree;
  tree.folder("dir");
  tree.file("plain", "x");
  struct Case {
    std::string what, got, failure;
  };
  const std::string missing = tree.path("missing");
  // The calls run while this table is being built, and the loop below only compares what they
  // returned. The /dev/full row opens without trouble and fails in the write itself; the other
  // rows fail before any byte is written.
  const Case cases[] = {
      {"read missing", outcome(file_read(missing)), "No such file or directory (os error 2)"},
      {"read empty path", outcome(file_read("")), "No such file or directory (os error 2)"},
      {"read folder", outcome(file_read(tree.path("dir"))), "Is a directory (os error 21)"},
      {"read under file", outcome(file_read(tree.path("plain/x"))), "Not a directory (os error 20)"},
      {"read NUL", outcome(file_read(tree.path("plain") + '\0')), "disk: the path holds a NUL character"},
      {"write folder", outcome(file_write(tree.path("dir"), "x")), "Is a directory (os error 21)"},
      {"write in missing folder", outcome(file_write(tree.path("missing/f"), "x")),
       "No such file or directory (os error 2)"},
      {"write NUL", outcome(file_write(tree.path(std::string("a\0b", 3)), "x")),
       "disk: the path holds a NUL character"},
      {"append folder", outcome(file_append(tree.path("dir"), "x")), "Is a directory (os error 21)"},
      {"copy missing", outcome(file_copy(missing, tree.path("to"))),
       "No such file or directory (os error 2)"},
      {"copy folder", outcome(file_copy(tree.path("dir"), tree.path("to"))), "Is a directory (os error 21)"},
      {"copy onto folder", outcome(file_copy(tree.path("plain"), tree.path("dir"))),
       "Is a directory (os error 21)"},
      {"write full disk", outcome(file_write("/dev/full", "x")), "No space left on device (os error 28)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.failure) << c.what;
  // file_copy opens the source first, so a missing source or a folder stops it before the
  // destination would be created.
  EXPECT_FALSE(exists(tree.path("to"))) << "a refused copy makes no destination";
  EXPECT_FALSE(exists(tree.path("a"))) << "a path is never cut at a NUL";
}

TEST(WholeFile, fifos_sockets_and_devices_are_refused_without_waiting) {
  TempTree tree;
  const std::string fifo = tree.fifo("pipe.jpg");
  // A reader that waited on the FIFO is released by a writer that opens it.
  auto read = std::async(std::launch::async, [&] { return file_read(fifo); });
  // Without this release a waiting read would hang the whole test run, because read.get() below
  // blocks until the thread is done. Opening the write end lets the reader's open return.
  if (read.wait_for(5s) != std::future_status::ready) {
    ADD_FAILURE() << "reading a FIFO waited";
    // With O_NONBLOCK this open fails at once if no reader is there, so the rescue cannot get
    // stuck itself.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  auto result = read.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "disk: not a regular file but a FIFO");

  auto copied = file_copy(fifo, tree.path("copy.jpg"));
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error(), "disk: not a regular file but a FIFO");
  EXPECT_FALSE(exists(tree.path("copy.jpg")));

  // /dev/zero never reports an end of file, so a read that got past the kind check would grow its
  // buffer until memory ran out.
  auto device = file_read("/dev/zero");
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error(), "disk: not a regular file but a character device");

  // Writing has no kind check. The refusal comes from the system: a non-blocking open for writing
  // on a FIFO that nobody reads gives ENXIO, number 6.
  auto written = file_write(fifo, "x");
  ASSERT_FALSE(written) << "a FIFO without a reader is not waited on";
  EXPECT_EQ(written.error(), "No such device or address (os error 6)");
}

// The kind check uses stat, which follows the link and sees the regular file behind it.
TEST(WholeFile, a_link_to_a_file_is_read_through) {
  TempTree tree;
  const std::string target = tree.file("pic.jpg", "picture");
  EXPECT_EQ(contents(tree.link("to.jpg", target)), "picture");
}

// Mode 0200 lets the owner write but not read, and 0500 lets the owner list and enter the folder
// but not create in it.
TEST(WholeFile, an_unreadable_file_fails_with_permission_denied) {
  TempTree tree;
  ::chmod(tree.file("secret.jpg", "s").c_str(), 0200);
  ::chmod(tree.folder("ro").c_str(), 0500);
  // The files were made under tree.root(), yet the body names them from "/", so it depends on the
  // child seeing that folder as its root. It also needs a process that permission bits bind, which
  // an ordinary root process is not.
  VAMU_IN_CONFINED_CHILD(tree.root(), [] {
    auto read = file_read("/secret.jpg");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "Permission denied (os error 13)");
    auto written = file_write("/ro/new", "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "Permission denied (os error 13)");
    // stat needs no read permission on the file, so the source passes the first kind check and is
    // refused only at its open.
    auto copied = file_copy("/secret.jpg", "/copy.jpg");
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error(), "Permission denied (os error 13)");
  });
}

}  // namespace
}  // namespace tarvo
