/*
 * Runs write_inventory over temporary trees and compares the output text, the counts and the
 * failures with what is expected. LinesRun opens the output file and holds the progress, so one
 * call of `into` is a whole run; the probe is always null, as no case names a video extension.
 * file_text and masked bring the output into a form that can be compared, and entry_path turns a
 * path field back into bytes. The bind mount of the pseudo file system case is made in a child
 * process with mounts of its own.
 */
#include "tarvo/inventory/inventory_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "plim/json_read.h"
#include "plim/utf8.h"
#include "tarvo/listing/test_tree.h"

namespace tarvo::inventory {
namespace {

using testing::TempTree;

// A file that cannot be opened answers the same empty string as an empty one.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The times a test cannot set are masked; the rest is compared whole.
std::string masked(std::string text, const std::string& root) {
  text = std::regex_replace(text, std::regex(R"re("changed":"[0-9a-z.]+")re"), "\"changed\":\"*\"");
  // Not every file system keeps a creation time.
  text = std::regex_replace(text, std::regex(R"re("created":"[0-9a-z.]+",)re"), "");
  // The search goes on from the start of each replacement, so `root` must be neither empty nor a
  // part of "ROOT", or the loop would not end.
  for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at))
    text.replace(at, root.size(), "ROOT");
  return text;
}

// ASSERT_EQ returns from the function it stands in, which is why this is void; a failure here ends
// the helper but not the calling test.
void set_times(const std::string& path) {
  const timespec times[2] = {{1709647629, 123000000}, {1709647200, 0}};  // 2024-03-05 14:07:09.123, 14:00
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The counts add up for as long as the struct lives, so a test takes a new LinesRun for each run
// whose counts it checks.
struct LinesRun {
  std::shared_ptr<SharedProgress> progress = make_shared_progress();
  plim::Result<void> into(const std::string& folder, const std::string& output, const Options& options) {
    // The output exists before the walk begins, so inside the walked folder it is met as an item
    // and has to be left out. O_TRUNC drops the entries of an earlier run.
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    auto done = write_inventory(folder, output, fd, options, *progress, nullptr);
    ::close(fd);
    return done;
  }
};

TEST(InventoryLines, a_small_tree_gives_the_golden_output) {
  TempTree tree;
  set_times(tree.file("a.txt", "hello\n"));
  set_times(tree.file("empty"));
  // The length is given because the bytes hold zeros, at which a plain literal would end. The 29
  // bytes are the PNG signature and the start of an IHDR chunk for an image 2 wide and 3 high.
  set_times(tree.file("sub/b.bin",
                      std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x02\0\0\0\x03\x08\x06\0\0\0", 29)));
  tree.link("lnk", "a.txt");
  tree.fifo("pipe");
  tree.file("name \"quoted\"\t\xc3\xa9", "");
  set_times(tree.path("name \"quoted\"\t\xc3\xa9"));
  Options options;
  options.sha1 = true;
  LinesRun run;
  const std::string output = tree.path("out.txt");
  ASSERT_TRUE(run.into(tree.root(), output, options));
  const std::string golden = file_text(VAMU_SOURCE_DIR "/tarvo/inventory/fixtures/small-tree.txt");
  EXPECT_EQ(masked(file_text(output), tree.root()), golden);
  const Progress p = progress_snapshot(*run.progress);
  // The root and `sub` are the two folders. The four files do not include the link and the FIFO,
  // and the bytes are 6 of a.txt plus 29 of b.bin, as the other two files are empty.
  EXPECT_EQ(p.folders, 2u);
  EXPECT_EQ(p.files, 4u) << "the output file is neither written nor counted";
  EXPECT_EQ(p.bytes, 35u);
  EXPECT_EQ(p.path, tree.path("sub/b.bin"));
  EXPECT_FALSE(p.stopped);
}

// The path field of an entry: the JSON string after the first space, read
// back into the bytes it stands for.
std::string entry_path(const std::string& line) {
  const std::size_t open = line.find(' ') + 1;
  // The scan starts behind the opening quote and steps over a backslash together with the
  // character after it, so an escaped quote does not end the string. The text handed to read_json
  // includes both quotes.
  std::size_t close = open + 1;
  while (close < line.size() && line[close] != '"') close += line[close] == '\\' ? 2u : 1u;
  const auto read = plim::read_json(line.substr(open, close + 1 - open));
  return read && read->is_string() ? read->get<std::string>() : "<not a JSON string>";
}

TEST(InventoryLines, names_that_are_not_utf8_are_written_so_that_they_lead_back_to_their_files) {
  TempTree tree;
  tree.file("bad\xff.bin", "one");
  tree.file("bad\xfe.bin", "two");
  tree.file("dir_\xff\xfe/in.bin", "three");
  tree.file("caf\xc3\xa9.txt", "four");
  LinesRun run;
  const std::string output = tree.path("out.txt");
  ASSERT_TRUE(run.into(tree.root(), output, Options{}));
  const std::string text = file_text(output);
  EXPECT_TRUE(plim::is_valid_utf8(text)) << "the output file stays UTF-8 text";
  // The byte 0xff is written as the escape of 0xdc00 + 0xff. This keeps the output valid UTF-8 and
  // the names with 0xff and 0xfe apart.
  EXPECT_NE(text.find("/bad\\udcff.bin\""), std::string::npos) << text;
  EXPECT_NE(text.find("/caf\xc3\xa9.txt\""), std::string::npos) << "a UTF-8 name is written as before";
  std::set<std::string> paths;
  std::istringstream lines(text);
  // Records are compact here, so each line is one whole entry; indented ones would break this
  // loop.
  for (std::string line; std::getline(lines, line);) {
    const std::string path = entry_path(line);
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << line;
    paths.insert(path);
  }
  EXPECT_EQ(paths, (std::set<std::string>{tree.path("bad\xff.bin"), tree.path("bad\xfe.bin"),
                                          tree.path("dir_\xff\xfe/in.bin"), tree.path("caf\xc3\xa9.txt")}));
}

TEST(InventoryLines, the_output_file_is_left_out_by_any_spelling_or_link) {
  TempTree tree;
  tree.file("keep", "k");
  tree.folder("d");
  LinesRun run;
  ASSERT_TRUE(run.into(tree.root() + "/./", tree.path("d/../d/out.txt"), Options{}));
  const std::string first = file_text(tree.path("d/out.txt"));
  EXPECT_EQ(first.find("out.txt"), std::string::npos) << first;
  EXPECT_NE(first.find("/keep\""), std::string::npos) << first;
  // The link has a path of its own, so only the device and inode can show that it is the output
  // file.
  ASSERT_EQ(::link(tree.path("d/out.txt").c_str(), tree.path("hard-link").c_str()), 0);
  LinesRun again;
  ASSERT_TRUE(again.into(tree.root(), tree.path("d/out.txt"), Options{}));
  const std::string second = file_text(tree.path("d/out.txt"));
  EXPECT_EQ(second.find("hard-link"), std::string::npos) << second;
  EXPECT_EQ(progress_snapshot(*again.progress).files, 1u);
}

TEST(InventoryLines, indented_records_span_lines_and_compact_ones_do_not) {
  TempTree tree;
  tree.file("in/a", "a");
  tree.link("in/l", "a");
  Options options;
  LinesRun compact;
  ASSERT_TRUE(compact.into(tree.path("in"), tree.path("out.txt"), options));
  const std::string one_line = file_text(tree.path("out.txt"));
  // One line feed each for the file and the link; the folder itself gets no entry.
  EXPECT_EQ(std::count(one_line.begin(), one_line.end(), '\n'), 2);
  options.indent = true;
  LinesRun indented;
  ASSERT_TRUE(indented.into(tree.path("in"), tree.path("out.txt"), options));
  const std::string lines = file_text(tree.path("out.txt"));
  EXPECT_NE(lines.find("- \"" + tree.path("in/l") + "\" 0 {\n  \"kind\": \"Link\"\n}\n"), std::string::npos)
      << lines;
  EXPECT_GT(std::count(lines.begin(), lines.end(), '\n'), 10);
}

TEST(InventoryLines, a_root_that_is_no_folder_is_one_refused_entry) {
  TempTree tree;
  tree.file("file", "x");
  LinesRun missing;
  // A root that cannot be walked does not fail the run: the reason stands in the output as an
  // entry.
  ASSERT_TRUE(missing.into(tree.path("missing"), tree.path("out.txt"), Options{}));
  EXPECT_EQ(file_text(tree.path("out.txt")),
            "- \"" + tree.path("missing") +
                "\" 0 {\"error\":\"No such file or directory (os error 2)\",\"kind\":\"Refused\"}\n");
  LinesRun file;
  ASSERT_TRUE(file.into(tree.path("file"), tree.path("out.txt"), Options{}));
  EXPECT_EQ(file_text(tree.path("out.txt")),
            "- \"" + tree.path("file") + "\" 0 {\"error\":\"not a folder\",\"kind\":\"Refused\"}\n");
  // A refused root is neither a folder nor a file, so nothing is counted and no path is set.
  EXPECT_EQ(progress_snapshot(*file.progress), Progress{});
}

// Runs `body` in a child with a mount namespace of its own (and, for a user
// without privileges, a user namespace), so that what it mounts is gone with
// it; false when the machine allows neither.
template <class Body>
bool in_own_mounts(Body body) {
  // Text still waiting in the stdio buffers would be copied into the child and could be printed
  // twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // Read before unshare, because the maps below need the ids as seen from outside the new user
    // namespace.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // Status 77 tells the parent that this machine does not allow the mounts; 0 and 1 are kept for
    // the outcome of the checks.
    if (::unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
    // The order matters: without privileges, the kernel accepts gid_map only after setgroups is
    // denied. The maps make the user root inside the namespace, which mount requires.
    if (uid != 0 && (!testing::write_whole("/proc/self/setgroups", "deny") ||
                     !testing::write_whole("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                     !testing::write_whole("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))) {
      ::_exit(77);
    }
    // Keeps mounts made in the child from spreading back to the namespace it was split from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
    if (!body()) ::_exit(77);
    // _exit neither flushes stdio nor runs destructors, so the child's messages are flushed by
    // hand, and its copies of the parent's objects clean nothing up.
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  // A signal can interrupt the wait before the child has ended, so it is taken up again.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return false;
  // Failed checks are recorded in the child's own memory; its exit status is what brings them to
  // the parent.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's failures are above";
  return true;
}

// A pseudo file system is left out with an entry that says so, in the tree
// (a bind mount of /sys, as a container or a backup of a root may hold) and
// as the root; never the silence of an empty file.
TEST(InventoryLines, a_pseudo_file_system_is_an_entry_that_says_it_was_not_walked) {
  const std::string record = R"({"error":"a pseudo file system, not walked","kind":"Refused"})";
  TempTree tree;
  tree.file("in/a", "a");
  tree.folder("in/sys");
  tree.file("in/z/b", "b");
  const bool mounted = in_own_mounts([&] {
    if (::mount("/sys", tree.path("in/sys").c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) return false;
    LinesRun run;
    EXPECT_TRUE(run.into(tree.path("in"), tree.path("out.txt"), Options{}));
    const std::string text = file_text(tree.path("out.txt"));
    EXPECT_NE(text.find("- \"" + tree.path("in/sys") + "\" 0 " + record + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"" + tree.path("in/z/b") + "\""), std::string::npos) << "the walk goes on after it";
    // The three lines are in/a, the refused in/sys and in/z/b; the two folders counted are `in`
    // and in/z.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
    EXPECT_EQ(progress_snapshot(*run.progress).folders, 2u) << "a folder left out is not counted";
    return true;
  });
  // A note and not GTEST_SKIP, which would leave the test before its second half on /proc.
  if (!mounted) std::puts("this machine gives a test no mount namespace: the bind mount is left out");

  if (::access("/proc/self", R_OK) != 0) GTEST_SKIP() << "no /proc here";
  LinesRun proc;
  ASSERT_TRUE(proc.into("/proc", tree.path("out.txt"), Options{}));
  EXPECT_EQ(file_text(tree.path("out.txt")), "- \"/proc\" 0 " + record + "\n");
  EXPECT_EQ(progress_snapshot(*proc.progress), Progress{});
}

TEST(InventoryLines, a_stop_before_the_first_item_leaves_an_empty_file) {
  TempTree tree;
  tree.file("in/a", "a");
  LinesRun run;
  run.progress->stop();
  ASSERT_TRUE(run.into(tree.path("in"), tree.path("out.txt"), Options{}));
  EXPECT_EQ(file_text(tree.path("out.txt")), "");
  // The stop is looked at before an item is counted, so not even the root folder shows up here.
  EXPECT_EQ(progress_snapshot(*run.progress).folders, 0u);
}

TEST(InventoryLines, an_empty_folder_gives_an_empty_file_and_one_folder) {
  TempTree tree;
  tree.folder("in");
  LinesRun run;
  ASSERT_TRUE(run.into(tree.path("in"), tree.path("out.txt"), Options{}));
  EXPECT_EQ(file_text(tree.path("out.txt")), "");
  // The leading 1 is the walked folder itself.
  EXPECT_EQ(progress_snapshot(*run.progress), (Progress{1, 0, 0, 0, 0, "", false}));
}

TEST(InventoryLines, a_failed_write_is_the_systems_text_and_where_it_stopped) {
  TempTree tree;
  tree.file("in/a", "a");
  // This device can be opened for writing but answers each write with "no space left", which gives
  // a failure without filling a disk.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full here";
  auto progress = make_shared_progress();
  const auto done = write_inventory(tree.path("in"), "/dev/full", full, Options{}, *progress, nullptr);
  ::close(full);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "No space left on device (os error 28), at the entry of " + tree.path("in/a"));
}

}  // namespace
}  // namespace tarvo::inventory
