/*
 * Writes small outputs to a temporary file and reads them back through whole_entries_end and
 * holds_entry_of. Two tests run tables of cases with a fresh file for each case. The third builds
 * an output of several blocks and chains the calls: the end found by the first is where the
 * searches start.
 */
#include "tarvo/inventory/output_tail.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tarvo::inventory {
namespace {

namespace fs = std::filesystem;

// An output file of the given bytes, open for reading.
class Output {
 public:
  explicit Output(const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is opened for reading.
    std::ofstream(path_, std::ios::binary) << bytes;
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  }
  ~Output() {
    ::close(fd_);
    fs::remove(path_);
  }
  // The destructor closes the descriptor and removes the file; a copy would do both a second time.
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  int fd() const { return fd_; }

 private:
  // The path is the same for the whole process, so two Outputs alive at once would share one file;
  // the tests keep one in scope at a time.
  fs::path path_ = fs::temp_directory_path() / ("vamu-output-tail-" + std::to_string(::getpid()));
  int fd_ = -1;
};

const std::string compact_a = "- \"/t/a\" 1 {\"error\":\"x\"}\n";
const std::string compact_link = "- \"/t/l\" 0 {\"kind\":\"Link\"}\n";
const std::string indented_a = "- \"/t/a\" 1 {\n  \"error\": \"x\"\n}\n";
// The inner "  }," is indented, so it is not taken for the line "}" that ends the entry.
const std::string indented_b = "OT2C \"/t/b\" 9 {\n  \"stat\": {\n    \"links\": 2\n  },\n  \"tip\": {}\n}\n";

TEST(OutputTail, the_whole_entries_end_before_a_broken_last_one) {
  struct Case {
    std::string bytes;
    bool indent;
    std::size_t end;
  };
  const Case cases[] = {
      {"", false, 0},
      {compact_a, false, compact_a.size()},
      {compact_a + compact_link, false, (compact_a + compact_link).size()},
      {compact_a + "- \"/t/l\" 0 {\"ki", false, compact_a.size()},
      {"- \"/t/a\" 1 {\"er", false, 0},
      {indented_a + indented_b, true, (indented_a + indented_b).size()},
      // Cut inside the second entry, at a line's end and inside a line.
      {indented_a + indented_b.substr(0, indented_b.find("  },\n") + 5), true, indented_a.size()},
      {indented_a + indented_b.substr(0, 20), true, indented_a.size()},
      {indented_a + indented_b.substr(0, indented_b.size() - 1), true, indented_a.size()},
      {indented_b.substr(0, 30), true, 0},
  };
  for (const Case& c : cases) {
    const Output out(c.bytes);
    const auto end = whole_entries_end(out.fd(), c.bytes.size(), c.indent);
    ASSERT_TRUE(end) << end.error();
    EXPECT_EQ(*end, c.end) << c.bytes;
  }
}

TEST(OutputTail, an_entry_of_the_last_file_is_looked_for_back_to_the_file_before_it) {
  struct Case {
    std::string bytes;
    std::string path;
    std::string previous;
    bool held;
  };
  // In the third case the search passes over the link's entry, which names neither path, and stops
  // at that of /t/a.
  const Case cases[] = {
      {compact_a, "/t/a", "", true},
      {compact_a, "/t/b", "/t/a", false},
      {compact_a + compact_link, "/t/b", "/t/a", false},
      {compact_a + compact_link, "/t/a", "", true},
      {"", "/t/a", "", false},
      {indented_a + indented_b, "/t/b", "/t/a", true},
      {indented_a, "/t/b", "/t/a", false},
      // A path that only begins like another is not it.
      {"- \"/t/ab\" 1 {\"error\":\"x\"}\n", "/t/a", "", false},
      // The path as its JSON string: quotes and line feeds escaped.
      {"- \"/t/\\\"q\\n\" 1 {\"error\":\"x\"}\n", "/t/\"q\n", "", true},
  };
  for (const Case& c : cases) {
    const Output out(c.bytes);
    const auto held = holds_entry_of(out.fd(), c.bytes.size(), c.path, c.previous);
    ASSERT_TRUE(held) << held.error();
    EXPECT_EQ(*held, c.held) << c.path << " in " << c.bytes;
  }
}

TEST(OutputTail, entries_are_read_back_across_blocks) {
  // Long entries, so that a line and the search cross the 64 KiB blocks.
  std::string bytes;
  for (int i = 0; i < 40; ++i) {
    bytes += "- \"/t/" + std::to_string(i) + "\" 1 {\"error\":\"" + std::string(5000, 'e') + "\"}\n";
  }
  const std::size_t whole = bytes.size();
  // Longer than a block of 65536 bytes, so finding its start takes more than one read; without a
  // line feed it is not whole.
  bytes += "- \"/t/40\" 1 {\"error\":\"" + std::string(70000, 'e');
  const Output out(bytes);
  const auto end = whole_entries_end(out.fd(), bytes.size(), false);
  ASSERT_TRUE(end);
  EXPECT_EQ(*end, whole);
  const auto held = holds_entry_of(out.fd(), *end, "/t/3", "");
  ASSERT_TRUE(held);
  EXPECT_TRUE(*held);
  // Starting at *end leaves the broken entry of /t/40 out of reach; the first line met is that of
  // /t/39, which ends the search.
  const auto not_held = holds_entry_of(out.fd(), *end, "/t/40", "/t/39");
  ASSERT_TRUE(not_held);
  EXPECT_FALSE(*not_held);
}

}  // namespace
}  // namespace tarvo::inventory
