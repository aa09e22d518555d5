// What an inventory's output holds when a run ends early, with the real
// executable from the command line, in its own process and sandboxed: after
// a stop, the files counted are the entries written; an output whose folder
// went during the run fails the run and says the inventory was not kept; a
// full disk leaves whole entries and says where it stopped; a new output is
// its owner's alone. Every case is read back from the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/core/workers/testing/held_inventory.h"
#include "tarvo/inventory/records.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;
namespace inv = tarvo::inventory;
using Clock = std::chrono::steady_clock;

std::string whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The entries of an output, each whole: its first line begins with its tips,
// the lines of an indented record after it with a blank or the closing "}".
// Every entry's record must be a JSON object.
std::vector<std::string> entries_of(const std::string& text) {
  std::vector<std::string> entries;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "the output ends in the middle of a line: " << text.substr(at);
      break;
    }
    const std::string line = text.substr(at, end - at);
    if (!line.empty() && line[0] != ' ' && line[0] != '}') {
      entries.push_back(line + "\n");
    } else if (entries.empty()) {
      ADD_FAILURE() << "a line that begins no entry: " << line;
    } else {
      entries.back() += line + "\n";
    }
    at = end + 1;
  }
  for (const std::string& entry : entries) {
    // tips SP "path" SP size SP record
    const std::size_t record = entry.find(" {");
    EXPECT_NE(record, std::string::npos) << entry;
    if (record == std::string::npos) continue;
    const auto value = nlohmann::json::parse(entry.substr(record + 1), nullptr, false);
    EXPECT_TRUE(value.is_object()) << "a broken entry: " << entry;
  }
  return entries;
}

// How many whole entries a file being written holds so far: the last one
// counts once it has ended (its line feed, or its record's "}" line).
std::size_t entries_so_far(const std::string& text, bool indent) {
  std::size_t first_lines = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] != ' ' && text[at] != '}' && text[at] != '\n') ++first_lines;
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  const bool ended = indent ? text.ends_with("\n}\n") : text.ends_with("\n");
  return ended || first_lines == 0 ? first_lines : first_lines - 1;
}

// The regular files' entries among them (the others say their kind).
std::size_t file_entries(const std::vector<std::string>& entries) {
  std::size_t count = 0;
  for (const std::string& entry : entries) {
    const auto value = nlohmann::json::parse(entry.substr(entry.find(" {") + 1), nullptr, false);
    if (value.is_object() && !value.contains("kind")) ++count;
  }
  return count;
}

using CommandLine = workers_testing::HeldInventory;

bool eventually(const std::function<bool()>& condition,
                std::chrono::seconds bound = std::chrono::seconds(120)) {
  const auto give_up = Clock::now() + bound;
  while (Clock::now() < give_up) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

struct InventoryOutput : ::testing::Test {
  fs::path top;
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vamu-inventory-output-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    top = pattern;
    fs::create_directories(top / "tree");
    fs::create_directories(top / "out");
  }
  void TearDown() override { fs::remove_all(top); }

  // Small files before a file whose digest takes minutes (it costs no disk).
  void small_files_then_a_big_one(int count) {
    for (int i = 0; i < count; ++i)
      std::ofstream(top / "tree" / ("a" + std::to_string(i) + ".txt")) << "file " << i;
    fs::create_symlink("a0.txt", top / "tree" / "link");
    const int fd = ::open((top / "tree" / "z-big.bin").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 1LL << 40), 0);
    ::close(fd);
  }

  static std::string request(const fs::path& tree, const fs::path& output, bool sandbox, bool indent,
                             bool sha256) {
    inv::Request r;
    r.folder = tree.string();
    r.output = output.string();
    r.options.sandbox = sandbox;
    r.options.indent = indent;
    r.options.sha256 = sha256;
    return inv::request_json(r) + "\n";
  }
};

const char* mode_name(bool sandbox) { return sandbox ? "sandboxed" : "in this process"; }

TEST_F(InventoryOutput, after_a_stop_the_files_counted_are_the_entries_written) {
  small_files_then_a_big_one(5);
  const fs::path output = top / "out" / "inventory.txt";
  for (const bool sandbox : {false, true}) {
    for (const bool indent : {false, true}) {
      fs::remove(output);  // so that what is waited for is this run's
      CommandLine run(request(top / "tree", output, sandbox, indent, true));
      // The link and the five small files are written: the big file is being read.
      ASSERT_TRUE(eventually([&] { return entries_so_far(whole(output), indent) == 6; })) << whole(output);
      run.stop();
      const auto end = run.end();
      ASSERT_EQ(end.code, 0) << end.err;
      const auto p = inv::progress_from_text(end.out);
      ASSERT_TRUE(p) << end.out;
      EXPECT_TRUE(p->stopped);
      const auto entries = entries_of(whole(output));
      EXPECT_EQ(entries.size(), 6u) << mode_name(sandbox);
      EXPECT_EQ(p->files, file_entries(entries))
          << mode_name(sandbox) << ", indent " << indent << ": " << whole(output);
      EXPECT_EQ(p->files, 5u) << mode_name(sandbox);
      EXPECT_EQ(whole(output).find("z-big.bin"), std::string::npos)
          << "no entry for the file the stop cut short";
    }
  }
}

TEST_F(InventoryOutput,
       an_output_whose_folder_goes_during_the_run_fails_and_says_the_inventory_was_not_kept) {
  small_files_then_a_big_one(2);
  struct Case {
    const char* what;
    std::function<void(const fs::path& folder)> change;
    std::string text;  // after "inventory: OUTPUT"
  };
  const Case cases[] = {
      {"removed", [](const fs::path& folder) { fs::remove_all(folder); },
       " was removed during the run, so the inventory was not kept"},
      {"moved", [](const fs::path& folder) { fs::rename(folder, folder.string() + "-moved"); },
       " was moved or replaced during the run, so the inventory was not kept there"},
  };
  for (const Case& c : cases) {
    for (const bool sandbox : {false, true}) {
      const fs::path folder = top / ("out-" + std::string(c.what) + (sandbox ? "-sandboxed" : ""));
      fs::create_directories(folder);
      const fs::path output = folder / "inventory.txt";
      CommandLine run(request(top / "tree", output, sandbox, true, true));
      ASSERT_TRUE(eventually([&] { return entries_so_far(whole(output), true) == 3; })) << whole(output);
      c.change(folder);
      run.stop();
      const auto end = run.end();
      EXPECT_EQ(end.code, 1) << c.what << ", " << mode_name(sandbox);
      EXPECT_EQ(end.out, "") << "no Progress line: the run did not succeed";
      EXPECT_EQ(end.err, "inventory: " + output.string() + c.text + "\n")
          << c.what << ", " << mode_name(sandbox);
    }
  }
}

// A file system of a few megabytes, mounted for the test and taken away
// after it; nothing when this process may not mount one.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder);
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=5m,mode=0700") == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }

  // Fills it but for `room` bytes.
  void leave_room(std::uint64_t room) const {
    const int fd = ::open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
    }
    ::close(fd);
    ASSERT_EQ(::truncate((folder_ / "filler").c_str(),
                         static_cast<off_t>(fs::file_size(folder_ / "filler") - room)),
              0);
  }

 private:
  fs::path folder_;
  bool mounted_ = false;
};

TEST_F(InventoryOutput, a_full_disk_leaves_only_whole_entries_and_says_where_it_stopped) {
  for (int i = 0; i < 300; ++i)
    std::ofstream(top / "tree" / ("f" + std::to_string(1000 + i) + ".txt")) << "file " << i;
  for (const bool sandbox : {false, true}) {
    for (const bool indent : {false, true}) {
      const SmallFileSystem small(top / "small");
      if (!small.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (mounting needs root)";
      // Room for a few dozen entries of the three hundred.
      small.leave_room(64 * 1024);
      const fs::path output = top / "small" / "inventory.txt";
      CommandLine run(request(top / "tree", output, sandbox, indent, false));
      const auto end = run.end();
      const std::string what = std::string(mode_name(sandbox)) + (indent ? ", indented" : ", compact");
      EXPECT_EQ(end.code, 1) << what;
      const std::string text = whole(output);
      ASSERT_FALSE(text.empty()) << what;
      EXPECT_EQ(text.back(), '\n') << what;
      const auto entries = entries_of(text);
      ASSERT_GT(entries.size(), 10u) << what;
      ASSERT_LT(entries.size(), 300u) << what;
      // The first file with no entry is where it stopped.
      const std::string stopped_at =
          (top / "tree" / ("f" + std::to_string(1000 + entries.size()) + ".txt")).string();
      const std::string why = output.string() + ": No space left on device (os error 28), at the entry of " +
                              stopped_at + "; the file keeps the " + std::to_string(entries.size()) +
                              " whole entries before it\n";
      if (sandbox) {
        EXPECT_EQ(end.err, "inventory: the sandbox process ended without finishing, reading " + stopped_at +
                               ", exit code: 1; " + why)
            << what;
      } else {
        EXPECT_EQ(end.err, "inventory: " + why) << what;
      }
    }
  }
}

TEST_F(InventoryOutput, a_new_output_is_its_owners_alone_and_an_existing_one_keeps_its_mode) {
  std::ofstream(top / "tree" / "a.txt") << "alpha";
  const mode_t before = ::umask(0);  // the widest the program could be given
  for (const bool sandbox : {false, true}) {
    const fs::path made = top / "out" / (std::string("made-") + (sandbox ? "sandboxed" : "here") + ".txt");
    const fs::path kept = top / "out" / (std::string("kept-") + (sandbox ? "sandboxed" : "here") + ".txt");
    std::ofstream(kept) << "an earlier run";
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    for (const fs::path& output : {made, kept}) {
      CommandLine run(request(top / "tree", output, sandbox, false, false));
      const auto end = run.end();
      EXPECT_EQ(end.code, 0) << end.err;
      EXPECT_EQ(entries_of(whole(output)).size(), 1u) << output;
    }
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << mode_name(sandbox);
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << mode_name(sandbox);
  }
  ::umask(before);
}

}  // namespace
}  // namespace desktop
