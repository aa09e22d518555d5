/*
 * Runs the scout at two levels. In-memory sources that cut reads short, end early or fail on
 * request go through `scout_source`, and real files, links and special files in a folder made for
 * the test go through `scout_path`. The in-memory source records its reads, seeks and bytes given,
 * so a test can check how much of a file was touched as well as which Tip came back. The path
 * tests compare whole error texts, with the path and the system's words in them.
 */
#include "tarvo/scout/scout_file.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "tarvo/listing/test_tree.h"
#include "tarvo/scout/tip_json.h"

namespace tarvo::scout {
namespace {

namespace fs = std::filesystem;

// A file in memory that answers reads in pieces and fails where told.
class ScriptedSource : public ByteSource {
 public:
  std::vector<std::uint8_t> bytes;
  std::size_t piece = 7;  // the most one read answers
  // Counts calls, not bytes, and the call that answers 0 at the end has a number too: 10 bytes in
  // pieces of 7 take reads 1 and 2, and read 3 is the end.
  int fail_read_number = 0;  // the nth read fails (1-based); 0: never
  bool fail_seek = false;
  std::uint64_t position = 0;
  int reads = 0;
  std::vector<std::uint64_t> seeks;
  std::uint64_t bytes_given = 0;

  plim::Result<std::size_t> read(std::uint8_t* into, std::size_t n) override {
    ++reads;
    if (reads == fail_read_number) return plim::failure("Input/output error (os error 5)");
    // Stands before the subtraction below: a position past the end, which `seek` accepts, would
    // wrap it to a huge count.
    if (position >= bytes.size()) return 0;
    const std::size_t take = std::min({n, piece, static_cast<std::size_t>(bytes.size() - position)});
    std::memcpy(into, bytes.data() + position, take);
    position += take;
    bytes_given += take;
    return take;
  }
  plim::Result<void> seek(std::uint64_t offset) override {
    // Recorded before the failure is decided, so a refused seek still shows that it was asked for.
    seeks.push_back(offset);
    if (fail_seek) return plim::failure("Illegal seek (os error 29)");
    position = offset;
    return {};
  }
};

// RIFF whose form lies past the tip: the first parse asks for a window at 8
// when the tip is cut to 8 bytes by a file that is declared larger.
std::vector<std::uint8_t> riff_wave(std::size_t length) {
  std::vector<std::uint8_t> b(length, 0);
  std::memcpy(b.data(), "RIFF\x10\0\0\0WAVE", 12);
  return b;
}

// 9,362 pieces of 7 bytes make 65,534 and one more read takes the last 2, so the buffer fills
// exactly and the loop ends without meeting the file's end.
TEST(ScoutFile, short_reads_fill_the_tip_and_a_short_file_gives_a_short_tip) {
  ScriptedSource source;
  source.bytes.assign(100000, 'a');
  const auto tip = scout_source(source, 100000);
  ASSERT_TRUE(tip) << tip.error();
  EXPECT_EQ(tip->reading.counts.printable, 65536u) << "the tip stops at 64 KiB";
  EXPECT_EQ(source.bytes_given, 65536u);
  EXPECT_EQ(tip->reading.reads, 1u);
  EXPECT_TRUE(source.seeks.empty());
}

TEST(ScoutFile, reads_one_window_where_the_first_parse_asks_and_answers_the_second_tip) {
  // A file still being written: its first fill ends after 8 bytes, so the
  // RIFF form at 8 is not in the tip.
  struct EarlyEnd : ScriptedSource {
    // Lets the false end happen once. The seek goes back to position 8, so without this flag the
    // window's first read would answer 0 as well and the window would stay empty.
    bool ended = false;
    plim::Result<std::size_t> read(std::uint8_t* into, std::size_t n) override {
      if (!ended && position == 8) {
        ended = true;
        return 0;
      }
      return ScriptedSource::read(into, n);
    }
  } early;
  early.bytes = riff_wave(70000);
  // Two pieces of 4 stop exactly at position 8; the default of 7 would go from 7 to 14 and never
  // meet the early end.
  early.piece = 4;
  const auto tip = scout_source(early, 70000);
  ASSERT_TRUE(tip) << tip.error();
  ASSERT_EQ(early.seeks, std::vector<std::uint64_t>{8});
  EXPECT_EQ(tip->format, "wav");
  EXPECT_EQ(tip->reading.reads, 2u);
  EXPECT_EQ(early.bytes_given, 8u + 65536u) << "at most two windows";
}

TEST(ScoutFile, a_failed_read_or_seek_fails_the_whole_scout) {
  // Read 1 fails with nothing held, read 2 after 7 of the 10 bytes; those 7 must not be answered
  // as a short tip.
  for (int failing : {1, 2}) {
    ScriptedSource source;
    source.bytes.assign(10, 'x');
    source.fail_read_number = failing;
    const auto tip = scout_source(source, 10);
    ASSERT_FALSE(tip);
    EXPECT_EQ(tip.error(), "Input/output error (os error 5)");
  }
  // A file that shrank to 8 bytes after its size of 1,000,000 was taken
  // asks for a window; then the seek, or the window's read, fails.
  for (bool seek_fails : {true, false}) {
    ScriptedSource source;
    source.bytes = riff_wave(8);
    source.fail_seek = seek_fails;
    source.fail_read_number = seek_fails ? 0 : 3;  // two reads fill the tip (8 bytes, then the end)
    // The whole file must come in one read, so that read 3 is the window's first. Pieces of 7
    // would need two reads and move the end to read 3, which still belongs to the tip.
    source.piece = 8;
    const auto tip = scout_source(source, 1000000);
    ASSERT_FALSE(tip) << "no Tip of the first parse is answered";
    EXPECT_EQ(tip.error(), seek_fails ? "Illegal seek (os error 29)" : "Input/output error (os error 5)");
  }
}

// The seek to 8 succeeds, but the next read is already at the end. The second parse lacks the same
// bytes as the first, and the single entry in `seeks` shows that no third window is tried.
TEST(ScoutFile, a_file_that_shrank_reads_an_empty_window_and_stops) {
  ScriptedSource source;
  source.bytes = riff_wave(8);
  const auto tip = scout_source(source, 1000000);
  ASSERT_TRUE(tip);
  EXPECT_EQ(source.seeks, std::vector<std::uint64_t>{8});
  EXPECT_EQ(tip->reading.reads, 2u);
  EXPECT_EQ(tip->reading.details, "not in the slices");
  EXPECT_FALSE(tip->chopped);
}

struct ScoutPath : ::testing::Test {
  fs::path folder;
  void SetUp() override {
    // The process id and the test's name keep runs that share the temporary folder apart.
    folder = fs::temp_directory_path() / ("vamu-scout-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  // Links are removed as links, not followed, so what they point to is left alone.
  void TearDown() override { fs::remove_all(folder); }
  std::string make(const std::string& name, std::string_view bytes) {
    const fs::path p = folder / name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes it,
    // so the bytes are in the file before its path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
};

TEST_F(ScoutPath, refuses_what_is_not_a_regular_file_before_opening_it) {
  const std::string sub = (folder / "sub").string();
  fs::create_directory(sub);
  fs::create_directory_symlink(sub, folder / "to-sub");
  const std::string fifo = (folder / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socket_path = (folder / "socket").string();
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  // Binding is what creates the socket's entry in the folder; nothing needs to listen, as only the
  // entry's type is asked for.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  for (const std::string& path : {sub, (folder / "to-sub").string(), fifo, socket_path, std::string("/dev/null")}) {
    const auto tip = scout_path(path);
    ASSERT_FALSE(tip) << path;
    EXPECT_EQ(tip.error(), "scout: not a regular file: " + path);
  }
  ::close(sock);
}

TEST_F(ScoutPath, a_missing_path_answers_the_system_text_with_os_error_2) {
  // The empty path goes to `stat` like another and gets the same error, so its text reads "scout:
  // : No such file or directory (os error 2)".
  for (const std::string& path : {(folder / "missing.jpg").string(), std::string()}) {
    const auto tip = scout_path(path);
    ASSERT_FALSE(tip);
    EXPECT_EQ(tip.error(), "scout: " + path + ": No such file or directory (os error 2)");
  }
  // The link itself exists, but `stat` follows it to a missing target, so the answer is the
  // system's error and not "not a regular file".
  fs::create_symlink(folder / "nowhere", folder / "dangling");
  EXPECT_EQ(scout_path((folder / "dangling").string()).error(),
            "scout: " + (folder / "dangling").string() + ": No such file or directory (os error 2)");
}

TEST_F(ScoutPath, a_path_with_a_nul_never_names_another_file) {
  const std::string real = make("a.exe", "MZ");
  // The length of 5 is needed: without it the literal would end at its leading NUL and add
  // nothing. `real` exists, so a path cut at the NUL would be scouted with success.
  const std::string path = real + std::string("\0.txt", 5);
  const auto tip = scout_path(path);
  ASSERT_FALSE(tip);
  EXPECT_EQ(tip.error(), "scout: " + path + ": Invalid argument (os error 22)");
}

TEST_F(ScoutPath, scouts_files_links_to_files_and_files_held_open_for_writing) {
  const std::string exe = make("a.exe", "MZ");
  fs::create_symlink(exe, folder / "link");
  const int writer = ::open(exe.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  for (const std::string& path : {exe, (folder / "link").string()}) {
    const auto tip = scout_path(path);
    ASSERT_TRUE(tip) << tip.error();
    EXPECT_EQ(tip->format, "exe") << path;
  }
  ::close(writer);
  // `reads` is 1 though no byte came back: it counts slices, and the empty tip is one.
  const auto empty = scout_path(make("empty", ""));
  ASSERT_TRUE(empty);
  EXPECT_EQ(tip_json_text(*empty), R"({"reading":{"details":"empty","reads":1}})");
}

// Mode 0 does not stop `stat`, which needs no permission on the file itself, so the type check
// passes and the error comes from `open`.
TEST_F(ScoutPath, an_unreadable_file_answers_the_open_failure) {
  const std::string locked = make("locked", "x");
  ::chmod(locked.c_str(), 0);
  // In a child without privileges, so that the permission holds for root too.
  VAMU_IN_CONFINED_CHILD(folder.string(), [] {
    EXPECT_EQ(scout_path("/locked").error(), "scout: /locked: Permission denied (os error 13)");
  });
}

}  // namespace
}  // namespace tarvo::scout
