/*
 * Runs inventories end to end over a small tree in a temporary folder and compares three things:
 * the answer of `run_inventory`, the text left in the output file and the counts in the shared
 * progress. Outputs lie beside the walked folder, not in it, so a run does not list its own file.
 * Failures are provoked from outside the run: by the kind of output path, by a file size limit in
 * a forked child, or by a progress callback that moves the output halfway through.
 */
#include "brisol/inventory/run_inventory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace brisol {
namespace {

namespace fs = std::filesystem;
namespace inv = tarvo::inventory;

// A file that cannot be opened reads as the empty string here, so a missing output shows up in the
// caller's checks on the text.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// GoogleTest builds a new fixture for each test, so `progress` starts from zero each time. The
// folder name holds the process id, which keeps test processes running side by side apart.
struct RunInventory : ::testing::Test {
  fs::path folder = fs::temp_directory_path() / ("vamu-run-inventory-" + std::to_string(::getpid()));
  std::shared_ptr<inv::SharedProgress> progress = inv::make_shared_progress();
  void SetUp() override {
    fs::create_directories(folder / "tree");
    // One digit per name keeps name order and number order the same, which the mid-run failure
    // test relies on.
    for (int i = 0; i < 10; ++i) std::ofstream(folder / "tree" / ("f" + std::to_string(i))) << "file " << i;
  }
  void TearDown() override { fs::remove_all(folder); }
};

TEST_F(RunInventory, an_output_that_cannot_be_created_fails_before_the_walk) {
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  struct Case {
    fs::path output;
    std::string text;
  };
  // The open fails in all three cases: O_CREAT makes a file but not its missing parent folder, a
  // folder cannot be opened for writing, and O_NONBLOCK turns a FIFO without a reader into an
  // error.
  const Case cases[] = {
      {folder / "missing" / "out.txt", "No such file or directory (os error 2)"},
      {folder / "tree", "Is a directory (os error 21)"},
      // A FIFO with nobody reading it is refused at once, not waited on.
      {folder / "fifo", "No such device or address (os error 6)"},
  };
  for (const auto& c : cases) {
    const auto ran = run_inventory((folder / "tree").string(), c.output.string(), inv::Options{}, progress);
    ASSERT_FALSE(ran) << c.output;
    EXPECT_EQ(ran.error(), "inventory: " + c.output.string() + ": " + c.text);
  }
  EXPECT_EQ(inv::progress_snapshot(*progress), inv::Progress{});
}

TEST_F(RunInventory, a_run_empties_an_existing_output_and_writes_every_entry) {
  // The old text is far longer than ten entries, so without the truncation a tail of it would
  // remain. The search below is for four in a row because a lone x may occur in a path.
  std::ofstream(folder / "out.txt") << std::string(100000, 'x');
  ASSERT_TRUE(
      run_inventory((folder / "tree").string(), (folder / "out.txt").string(), inv::Options{}, progress));
  const std::string text = file_text(folder / "out.txt");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
  EXPECT_EQ(text.find("xxxx"), std::string::npos);
  EXPECT_EQ(inv::progress_snapshot(*progress).files, 10u);
}

TEST_F(RunInventory, the_sandbox_option_is_answered_by_the_sandboxed_run) {
  inv::Options options;
  options.sandbox = true;
  const auto ran =
      run_inventory((folder / "tree").string(), (folder / "out.txt").string(), options, progress);
  ASSERT_FALSE(ran);
  EXPECT_TRUE(ran.error().starts_with("inventory: the sandbox process: ")) << ran.error();
}

// The run happens in a child because the size limit holds for a whole process, and a lowered hard
// limit cannot be raised again without privilege. The child sends its answer back through a pipe.
TEST_F(RunInventory, a_write_that_fails_mid_run_keeps_the_whole_entries_before_it) {
  const fs::path output = folder / "out.txt";
  int answer[2];
  ASSERT_EQ(::pipe(answer), 0);
  // Output still buffered at the fork would otherwise exist in both processes.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(answer[0]);
    // The signal's default action ends the process; ignored, the write past the limit fails with
    // "File too large" and the run can answer.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{400, 400};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const auto ran = run_inventory((folder / "tree").string(), output.string(), inv::Options{}, progress);
    const std::string text = ran ? "done" : ran.error();
    (void)!::write(answer[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(answer[1]);
  std::string failure;
  char buffer[1024];
  // The read returns 0 once no write end is open, which is why the parent has closed its own copy
  // first.
  for (ssize_t n = 0; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;)
    failure.append(buffer, static_cast<std::size_t>(n));
  ::close(answer[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const std::string text = file_text(output);
  ASSERT_LT(text.size(), 400u);
  ASSERT_TRUE(text.ends_with("}\n")) << "only whole entries: " << text;
  // Entries count from f0, so the number kept is also the number of the file that failed: with 2
  // whole entries, f0 and f1 are in the output and the error names f2.
  const auto kept = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  ASSERT_GE(kept, 1u) << text;
  EXPECT_EQ(failure, "inventory: " + output.string() + ": File too large (os error 27), at the entry of " +
                         (folder / "tree" / ("f" + std::to_string(kept))).string() + "; the file keeps the " +
                         std::to_string(kept) + (kept == 1 ? " whole entry" : " whole entries") +
                         " before it");
}

// Writes to a file whose name has gone go on succeeding: the run looks at
// its end whether its output is still where its caller will look.
TEST_F(RunInventory, an_output_that_goes_during_the_run_fails_it_and_says_the_inventory_was_not_kept) {
  struct Case {
    const char* what;
    void (*change)(const fs::path& out_folder);
    std::string text;
  };
  // The link count is checked before the path. A removed file has no links left, even when a new
  // file has taken its name; a moved or replaced one still has its link, but the path leads
  // nowhere or to another inode.
  const Case cases[] = {
      {"removed", [](const fs::path& out_folder) { fs::remove_all(out_folder); },
       " was removed during the run, so the inventory was not kept"},
      {"moved", [](const fs::path& out_folder) { fs::rename(out_folder, out_folder.string() + "-moved"); },
       " was moved or replaced during the run, so the inventory was not kept there"},
      {"replaced",
       [](const fs::path& out_folder) {
         // Renaming keeps a link to the file being written, so this case reaches the inode
         // comparison.
         fs::rename(out_folder / "out.txt", out_folder / "out.old");
         std::ofstream(out_folder / "out.txt") << "another file";
       },
       " was moved or replaced during the run, so the inventory was not kept there"},
      {"removed and made again",
       [](const fs::path& out_folder) {
         fs::remove(out_folder / "out.txt");
         std::ofstream(out_folder / "out.txt") << "another file";
       },
       " was removed during the run, so the inventory was not kept"},
  };
  for (const Case& c : cases) {
    const fs::path out_folder = folder / ("out-" + std::string(c.what));
    fs::create_directories(out_folder);
    bool changed = false;
    // Called as the run begins each file, here in the middle of the run.
    auto watched = inv::make_shared_progress([&](const inv::Progress& p) {
      // The flag limits the change to one go, as a second rename would throw, and afterwards
      // proves that the callback ran at all.
      if (p.files == 5 && !changed) {
        c.change(out_folder);
        changed = true;
      }
    });
    const fs::path output = out_folder / "out.txt";
    const auto ran = run_inventory((folder / "tree").string(), output.string(), inv::Options{}, watched);
    ASSERT_TRUE(changed) << c.what;
    // Losing the name does not stop the writes, so all ten files are still counted and the loss is
    // found only at the end.
    EXPECT_EQ(inv::progress_snapshot(*watched).files, 10u) << "the run went to its end";
    ASSERT_FALSE(ran) << c.what;
    EXPECT_EQ(ran.error(), "inventory: " + output.string() + c.text);
  }
}

TEST_F(RunInventory, a_new_output_is_its_owners_alone_whatever_the_umask_and_an_old_one_keeps_its_mode) {
  std::ofstream(folder / "old.txt") << "an earlier run";
  // The mode is set outright because the one given at creation depends on the umask the tests were
  // started with.
  ASSERT_EQ(::chmod((folder / "old.txt").c_str(), 0644), 0);
  for (const mode_t umask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    // The umask belongs to the whole process. It is put back before the first assertion, since a
    // failed ASSERT leaves the test at once.
    const mode_t before = ::umask(umask);
    // Each round needs a name not used before, because an existing file keeps its mode. The number
    // is printed in decimal, so 022 gives new-18.txt.
    const fs::path made = folder / ("new-" + std::to_string(umask) + ".txt");
    const auto ran = run_inventory((folder / "tree").string(), made.string(), inv::Options{}, progress);
    const auto again =
        run_inventory((folder / "tree").string(), (folder / "old.txt").string(), inv::Options{}, progress);
    ::umask(before);
    ASSERT_TRUE(ran) << ran.error();
    ASSERT_TRUE(again) << again.error();
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "umask " << umask;
    ASSERT_EQ(::stat((folder / "old.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "umask " << umask;
  }
}

TEST_F(RunInventory, a_video_file_gets_the_media_librarys_probe) {
  const fs::path clip = fs::path(VAMU_SOURCE_DIR) / "tarvo/scout/fixtures/files/movie.mp4";
  if (!fs::exists(clip)) GTEST_SKIP() << "no film fixture";
  fs::create_directories(folder / "films");
  fs::copy_file(clip, folder / "films" / "clip.mp4");
  ASSERT_TRUE(
      run_inventory((folder / "films").string(), (folder / "out.txt").string(), inv::Options{}, progress));
  const std::string text = file_text(folder / "out.txt");
  // The folder holds one film, so the text after the first " {" is a single JSON object and a line
  // end, which the parser accepts as white space.
  const std::size_t record = text.find(" {");
  ASSERT_NE(record, std::string::npos) << text;
  const auto value = nlohmann::json::parse(text.substr(record + 1));
  const auto& probe = value.at("ffmpeg");
  ASSERT_FALSE(probe.contains("error")) << probe.dump();
  // The format may be a list of names, so "mp4" is looked for inside it.
  EXPECT_NE(probe.at("format").get<std::string>().find("mp4"), std::string::npos) << probe.dump();
  EXPECT_GT(probe.at("seconds").get<double>(), 0);
  ASSERT_TRUE(probe.at("tracks").is_array());
  for (const auto& track : probe.at("tracks")) {
    for (const auto& [key, member] : track.items()) {
      // A track key outside this list fails the test, so a key added to the record has to be added
      // here too.
      EXPECT_TRUE(key == "type" || key == "codec" || key.starts_with("demux-") || key == "image" ||
                  key == "albumart")
          << key;
    }
  }
}

}  // namespace
}  // namespace brisol
