// Inventories in the sandboxed child, end to end with the real executable:
// the same lines as in this process, the fence around the folder, the crash
// and hang options, a child that cannot fence itself in, and the child's own
// request and input rules.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "brisol/sandbox/sandboxed_inventory.h"
#include "brisol/sandbox/testing/worker_process.h"
#include "plim/json_read.h"
#include "tarvo/inventory/records.h"

namespace {

namespace fs = std::filesystem;
namespace inv = tarvo::inventory;
using brisol::testing::run_worker;
using brisol::testing::WorkerEnd;
using brisol::testing::WorkerStart;
using Clock = std::chrono::steady_clock;

class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "vamu-sandboxed-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    top_ = pattern;
    fs::create_directories(top_ / "tree");
  }
  ~Scratch() { fs::remove_all(top_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::string path(const std::string& relative) const { return (top_ / relative).string(); }
  std::string tree() const { return path("tree"); }
  void write(const std::string& relative, const std::string& text) const {
    fs::create_directories((top_ / relative).parent_path());
    std::ofstream(top_ / relative, std::ios::binary) << text;
  }
  // A file of `size` bytes that takes no room on the disk.
  void sparse(const std::string& relative, off_t size) const {
    write(relative, "");
    if (::truncate(path(relative).c_str(), size) != 0) std::abort();
  }
  std::string text(const std::string& relative) const { return whole(top_ / relative); }
  static std::string whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  fs::path top_;
};

// Big enough that no digest run gets through it in the seconds a test waits.
constexpr off_t big_size = off_t{16} << 30;

std::string request_line(const std::string& folder, const std::string& output, const inv::Options& options) {
  return inv::request_json(inv::Request{folder, output, options}) + "\n";
}

// "vamu --inventory" with its input held open until it ends (closing it
// would be the stop).
WorkerEnd command_line_inventory(const std::string& line, std::vector<brisol::testing::Injected> injected = {}) {
  WorkerStart start;
  start.arguments = {"--inventory"};
  start.environment = {"TMPDIR=" + fs::temp_directory_path().string()};
  start.input = line;
  start.keep_input_open = true;
  start.injected = std::move(injected);
  return run_worker(VAMU_EXECUTABLE, start);
}

// The access time moves when a run reads a file; nothing else may differ.
std::string without_access_times(const std::string& lines) {
  return std::regex_replace(lines, std::regex("\"accessed\":\"[^\"]*\","), "");
}

TEST(InventorySandbox, the_child_writes_the_same_lines_as_the_run_in_this_process) {
  const Scratch scratch;
  scratch.write("tree/notes.txt", "plain words\n");
  scratch.write("tree/sub/data.bin", std::string(70000, '\x01'));
  scratch.write("tree/sub/deeper/empty", "");
  fs::create_symlink("../notes.txt", scratch.path("tree/sub/link"));
  if (std::system(("command -v ffmpeg >/dev/null && " VAMU_SOURCE_DIR "/brisol/media/testing/make_clips " +
                   scratch.path("tree/clips") + " >/dev/null 2>&1")
                      .c_str()) != 0) {
    std::puts("ffmpeg is missing: the tree has no clips for the media probe");
  }
  inv::Options options;
  options.sha1 = options.sha256 = options.blake3 = true;
  options.video = {".mp4"};

  const WorkerEnd here = command_line_inventory(request_line(scratch.tree(), scratch.path("here.txt"), options));
  options.sandbox = true;
  const WorkerEnd child = command_line_inventory(request_line(scratch.tree(), scratch.path("child.txt"), options));

  ASSERT_EQ(here.code, 0) << here.err;
  ASSERT_EQ(child.code, 0) << child.err;
  EXPECT_EQ(child.err, "");
  const std::string lines = scratch.text("here.txt");
  EXPECT_NE(lines.find("notes.txt"), std::string::npos) << lines;
  EXPECT_EQ(without_access_times(scratch.text("child.txt")), without_access_times(lines));
  // The final progress, counted by the child, reaches the parent.
  const auto here_final = inv::progress_from_text(here.out);
  const auto child_final = inv::progress_from_text(child.out);
  ASSERT_TRUE(here_final && child_final) << here.out << child.out;
  EXPECT_EQ(child_final->files, here_final->files);
  EXPECT_EQ(child_final->folders, here_final->folders);
  EXPECT_EQ(child_final->bytes, here_final->bytes);
  EXPECT_FALSE(child_final->stopped);
}

// The path field of an entry: the JSON string after the first space, read
// back into the bytes it stands for.
std::string entry_path(const std::string& line) {
  const std::size_t open = line.find(' ') + 1;
  std::size_t close = open + 1;
  while (close < line.size() && line[close] != '"') close += line[close] == '\\' ? 2u : 1u;
  const auto read = plim::read_json(line.substr(open, close + 1 - open));
  return read && read->is_string() ? read->get<std::string>() : "<not a JSON string>";
}

std::vector<std::string> entry_paths(const std::string& lines) {
  std::vector<std::string> paths;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) paths.push_back(entry_path(line));
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(InventorySandbox, names_that_are_not_utf8_lead_back_to_their_files_in_and_out_of_the_sandbox) {
  const Scratch scratch;
  // The folder has such a name too: it goes to the child in the request line.
  const std::string folder = scratch.path("tree\xe9");
  scratch.write("tree\xe9/bad\xff.bin", "one");
  scratch.write("tree\xe9/bad\xfe.bin", "two");
  scratch.write("tree\xe9/dir_\xff\xfe/in.bin", "three");
  const std::vector<std::string> inside = {folder + "/bad\xfe.bin", folder + "/bad\xff.bin",
                                           folder + "/dir_\xff\xfe/in.bin"};
  inv::Options options;
  for (const bool sandbox : {false, true}) {
    options.sandbox = sandbox;
    const std::string output = scratch.path(sandbox ? "child.txt" : "here.txt");
    const WorkerEnd end = command_line_inventory(request_line(folder, output, options));
    ASSERT_EQ(end.code, 0) << end.err;
    const std::vector<std::string> paths = entry_paths(scratch.text(sandbox ? "child.txt" : "here.txt"));
    EXPECT_EQ(paths, inside) << "sandbox " << sandbox;
    for (const std::string& path : paths) EXPECT_TRUE(fs::is_regular_file(path)) << path;
    // The last file's path, through the child's progress lines when sandboxed.
    const auto last = inv::progress_from_text(end.out);
    ASSERT_TRUE(last) << end.out;
    EXPECT_TRUE(fs::is_regular_file(last->path)) << "sandbox " << sandbox << ": " << end.out;
  }
}

// While the digests of a-slow run, b-folder is swapped for a link that leads
// out of the tree, and a file still to come in a-slow for a link to a file
// outside: both are entries of links, and nothing beyond them is read. The
// run is held on a-slow by a sparse file too big to digest in the test's
// time; once the swap is done, it is cut short, so the run goes on.
TEST(InventorySandbox, a_folder_or_file_swapped_for_a_link_during_the_run_is_a_link_in_both_modes) {
  for (const bool sandbox : {false, true}) {
    const Scratch scratch;
    scratch.write("outside/doc/stolen.txt", "not in the tree");
    scratch.write("outside/secret.txt", "not in the tree either");
    scratch.write("tree/a-slow/0-small", "small");
    scratch.sparse("tree/a-slow/big", off_t{64} << 30);
    scratch.write("tree/a-slow/z-file", "a file of the tree");
    scratch.write("tree/b-folder/in.txt", "in the tree");
    if (std::system(("command -v ffmpeg >/dev/null && " VAMU_SOURCE_DIR "/brisol/media/testing/make_clips " +
                     scratch.path("tree/a-slow/clips") + " >/dev/null 2>&1")
                        .c_str()) != 0) {
      std::puts("ffmpeg is missing: the tree has no clips for the media probe");
    }
    inv::Options options;
    options.sha1 = options.sha256 = options.blake3 = true;
    options.video = {".mp4"};
    options.sandbox = sandbox;
    const std::string output = scratch.path("out.txt");
    WorkerEnd end;
    std::thread run([&] { end = command_line_inventory(request_line(scratch.tree(), output, options)); });
    // The entry before the big file is written once the big file is next.
    const auto give_up = Clock::now() + std::chrono::seconds(120);
    while (scratch.text("out.txt").find("/a-slow/0-small\"") == std::string::npos && Clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    fs::rename(scratch.path("tree/b-folder"), scratch.path("b-folder-moved"));
    fs::create_directory_symlink(scratch.path("outside/doc"), scratch.path("tree/b-folder"));
    fs::rename(scratch.path("tree/a-slow/z-file"), scratch.path("z-file-moved"));
    fs::create_symlink(scratch.path("outside/secret.txt"), scratch.path("tree/a-slow/z-file"));
    ASSERT_EQ(::truncate(scratch.path("tree/a-slow/big").c_str(), 0), 0);
    run.join();
    ASSERT_EQ(end.code, 0) << end.err;

    const std::string lines = scratch.text("out.txt");
    std::map<std::string, std::string> records;  // path: the line's record
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) records[entry_path(line)] = line;
    const std::string tree = scratch.tree();
    const std::string link_entry = R"( 0 {"kind":"Link"})";
    ASSERT_TRUE(records.contains(tree + "/b-folder")) << "sandbox " << sandbox << ":\n" << lines;
    EXPECT_TRUE(records[tree + "/b-folder"].ends_with(link_entry)) << records[tree + "/b-folder"];
    ASSERT_TRUE(records.contains(tree + "/a-slow/z-file")) << lines;
    EXPECT_TRUE(records[tree + "/a-slow/z-file"].ends_with(link_entry)) << records[tree + "/a-slow/z-file"];
    for (const auto& [path, line] : records) {
      EXPECT_FALSE(path.starts_with(tree + "/b-folder/")) << "sandbox " << sandbox << ": " << line;
      EXPECT_TRUE(path.starts_with(tree + "/")) << line;
    }
    EXPECT_EQ(lines.find("stolen"), std::string::npos) << lines;
    // The files counted are the entries of files: neither link is one.
    const auto final_progress = inv::progress_from_text(end.out);
    ASSERT_TRUE(final_progress) << end.out;
    const auto file_entries = std::ranges::count_if(
        records, [&](const auto& record) { return !record.second.ends_with(link_entry); });
    EXPECT_EQ(final_progress->files, static_cast<std::uint64_t>(file_entries)) << "sandbox " << sandbox << ":\n"
                                                                              << lines;
    EXPECT_NE(records[tree + "/a-slow/big"].find("when read"), std::string::npos)
        << records[tree + "/a-slow/big"];
    // The media probe reads the file it was handed, fenced in or not.
    for (const char* clip : {"/a-slow/clips/clip.mp4", "/a-slow/clips/gop.ts"}) {
      if (!records.contains(tree + clip)) continue;  // no ffmpeg
      EXPECT_NE(records[tree + clip].find(R"("ffmpeg":{"format":)"), std::string::npos)
          << "sandbox " << sandbox << ": " << records[tree + clip];
    }
  }
}

// Runs a sandboxed inventory in this process's thread, with the real
// executable as the child; `watch` sees the live progress every 50 ms and
// stops the run when it answers true.
struct Watched {
  plim::Result<void> answer;
  inv::Progress last;
};

Watched watched_run(const std::string& folder, const std::string& output, const inv::Options& options,
                    const std::function<bool(const inv::Progress&)>& watch) {
  auto progress = inv::make_shared_progress();
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    const auto give_up = Clock::now() + std::chrono::seconds(120);
    while (!done.load()) {
      if (watch(inv::progress_snapshot(*progress)) || Clock::now() > give_up) {
        progress->stop();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  plim::UniqueFd file(::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  Watched watched{brisol::run_sandboxed_program(VAMU_EXECUTABLE, folder, output, options, std::move(file), progress),
                  {}};
  done.store(true);
  watcher.join();
  watched.last = inv::progress_snapshot(*progress);
  return watched;
}

// The kernel's own folders as the root: one entry that says why, the same in
// the sandboxed child, which may read nothing outside the folder (not even
// the mount table that tells the kernel's devtmpfs from a tmpfs of files).
TEST(InventorySandbox, a_pseudo_file_system_as_the_root_is_one_entry_in_and_out_of_the_sandbox) {
  const Scratch scratch;
  std::vector<std::string> roots = {"/proc", "/sys"};
  const std::string mounts = Scratch::whole("/proc/self/mountinfo");
  if (std::regex_search(mounts, std::regex(" /dev [^\n]* - devtmpfs "))) roots.push_back("/dev");
  for (const std::string& root : roots) {
    for (const bool sandbox : {false, true}) {
      inv::Options options;
      options.sandbox = sandbox;
      const WorkerEnd end = command_line_inventory(request_line(root, scratch.path("out.txt"), options));
      EXPECT_EQ(end.code, 0) << root << " " << end.err;
      EXPECT_EQ(
          scratch.text("out.txt"),
          "- \"" + root + "\" 0 {\"error\":\"a pseudo file system, not walked\",\"kind\":\"Refused\"}\n")
          << root << (sandbox ? " in the sandbox" : " in this process");
      const auto final_progress = inv::progress_from_text(end.out);
      ASSERT_TRUE(final_progress) << end.out;
      EXPECT_EQ(final_progress->folders, 0u);
    }
  }
}

TEST(InventorySandbox, a_file_swapped_for_a_link_out_of_the_folder_is_not_read_in_the_child) {
  const Scratch scratch;
  // Long enough to be seen digesting, short enough to be waited for.
  scratch.sparse("tree/a.bin", off_t{1} << 30);
  scratch.write("tree/b.txt", "harmless");
  scratch.write("elsewhere/secret.txt", "the secret");
  inv::Options options;
  options.sha256 = true;
  bool swapped = false;
  // While the child digests a.bin, b.txt, listed as a file already, becomes
  // a link to a file outside the folder; once the child reaches b.txt the
  // run is stopped.
  const Watched watched = watched_run(scratch.tree(), scratch.path("out.txt"), options, [&](const inv::Progress& p) {
    if (!swapped && p.path == scratch.path("tree/a.bin") && p.read > 0) {
      fs::remove(scratch.path("tree/b.txt"));
      fs::create_symlink(scratch.path("elsewhere/secret.txt"), scratch.path("tree/b.txt"));
      swapped = true;
    }
    return false;
  });
  ASSERT_TRUE(watched.answer.has_value()) << watched.answer.error();
  ASSERT_TRUE(swapped) << "the child never reported a.bin";
  const std::string lines = scratch.text("out.txt");
  std::string b_line;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    if (line.find("b.txt") != std::string::npos) b_line = line;
  }
  // Recorded as the link it is, not as the fence's refusal to follow it.
  EXPECT_EQ(b_line, "- \"" + scratch.path("tree/b.txt") + "\" 0 {\"kind\":\"Link\"}") << lines;
  EXPECT_EQ(lines.find("the secret"), std::string::npos);
}

TEST(InventorySandbox, the_hang_option_holds_the_child_until_the_stop_which_then_succeeds) {
  const Scratch scratch;
  scratch.sparse("tree/big.bin", big_size);
  inv::Options options;
  options.sha256 = true;
  options.hang = true;
  std::uint64_t seen = 0;
  auto unchanged_since = Clock::now();
  // Stopped once the child has reported reading and then not moved for a
  // good while (a loaded machine only makes the stop come later).
  const Watched watched = watched_run(scratch.tree(), scratch.path("out.txt"), options, [&](const inv::Progress& p) {
    if (p.read != seen) {
      seen = p.read;
      unchanged_since = Clock::now();
    }
    return seen > 0 && Clock::now() - unchanged_since > std::chrono::milliseconds(1500);
  });
  ASSERT_TRUE(watched.answer.has_value()) << watched.answer.error();
  EXPECT_TRUE(watched.last.stopped);
  EXPECT_EQ(watched.last.path, scratch.path("tree/big.bin"));
  EXPECT_GT(watched.last.read, 0u);
  EXPECT_LT(watched.last.read, static_cast<std::uint64_t>(big_size));
}

TEST(InventorySandbox, the_crash_option_fails_the_run_with_the_signal_in_hexadecimal) {
  const Scratch scratch;
  scratch.sparse("tree/big.bin", big_size);
  inv::Options options;
  options.sha256 = true;
  options.sandbox = true;
  options.crash = true;
  const WorkerEnd end = command_line_inventory(request_line(scratch.tree(), scratch.path("out.txt"), options));
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(end.out, "");
  EXPECT_EQ(end.err, "inventory: the sandbox process ended without finishing, reading " +
                         scratch.path("tree/big.bin") + ", exit code: 0x8000000b\n");
}

// The child's last lines travel in the failure text: they say what went
// wrong and nothing else. (A probe used to bring up the font configuration,
// which the sandbox keeps out, and its complaints filled those lines.)
TEST(InventorySandbox, a_failed_run_that_probed_a_video_names_only_the_failure) {
  const Scratch scratch;
  scratch.write("tree/a.mp4", "no media in these bytes\n");
  inv::Options options;
  options.video = {".mp4"};
  options.sandbox = true;
  // Every write fails there, the first entry's among them, after its probe.
  const WorkerEnd end = command_line_inventory(request_line(scratch.tree(), "/dev/full", options));
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(end.err, "inventory: the sandbox process ended without finishing, reading " +
                         scratch.path("tree/a.mp4") +
                         ", exit code: 1; /dev/full: No space left on device (os error 28), at the entry of " +
                         scratch.path("tree/a.mp4") + "\n");
}

TEST(InventorySandbox, a_child_that_cannot_fence_itself_in_ends_with_3_and_says_why) {
  const Scratch scratch;
  scratch.write("tree/a.txt", "a");
  inv::Options options;
  options.sandbox = true;
  // The filter holds for the program and for the child it starts.
  const WorkerEnd end = command_line_inventory(request_line(scratch.tree(), scratch.path("out.txt"), options),
                                               {{"landlock_create_ruleset", ENOSYS}});
  ASSERT_EQ(end.trouble, "");
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(end.err,
            "inventory: the sandbox process ended without finishing, exit code: 3; "
            "sandbox: landlock: Function not implemented (os error 38)\n");
  EXPECT_EQ(scratch.text("out.txt"), "");
}

TEST(InventorySandbox, the_child_refuses_a_request_it_cannot_read_with_code_2) {
  for (const std::string input : {"", "not json\n", "{\"folder\":\"/x\"}\n"}) {
    WorkerStart start;
    start.arguments = {"--inventory-sandbox"};
    start.input = input;
    const WorkerEnd end = run_worker(VAMU_EXECUTABLE, start);
    EXPECT_EQ(end.code, 2) << input;
    EXPECT_EQ(end.err.rfind("the request: ", 0), 0u) << end.err;
    EXPECT_EQ(end.err.find('\n'), end.err.size() - 1) << end.err;
  }
}

TEST(InventorySandbox, a_child_whose_parent_is_gone_ends_with_0) {
  const Scratch scratch;
  scratch.sparse("tree/big.bin", big_size);
  inv::Options options;
  options.sha256 = true;
  options.sandbox = true;
  // The input ends right after the request: the parent is gone.
  WorkerStart start;
  start.arguments = {"--inventory-sandbox"};
  start.input = request_line(scratch.tree(), scratch.path("out.txt"), options);
  const WorkerEnd end = run_worker(VAMU_EXECUTABLE, start);
  EXPECT_EQ(end.code, 0) << end.err;
  EXPECT_EQ(end.out, "");  // standard output was not the output file here, and nothing was written to it
}

}  // namespace
