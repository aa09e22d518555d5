/*
 * Tests the entry writer on sinks that refuse bytes. A forked child writes the sample entries
 * under a file size limit and sends the failure text through a pipe, while the parent collects it
 * and then reads the file. A device that is always full covers the sink that cannot be cut back.
 */
#include "tarvo/inventory/entry_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvo::inventory {
namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Three indented entries of 30 bytes each.
const std::vector<std::string> entries = {
    "- \"/t/a\" 0 {\n  \"kind\": \"L\"\n}\n",
    "- \"/t/b\" 0 {\n  \"kind\": \"L\"\n}\n",
    "- \"/t/c\" 0 {\n  \"kind\": \"L\"\n}\n",
};

// A write that fails part way, as on a full disk: a file size limit in a
// process of its own, which answers the writer's text on its standard output.
struct Written {
  std::string file;
  std::string failure;
};

Written write_under_limit(const fs::path& output, rlim_t limit) {
  int pipe_ends[2];
  EXPECT_EQ(::pipe(pipe_ends), 0);
  // Flushed before the fork so that the child does not inherit unwritten stdio text.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    // By default this signal would kill the child at the limit; ignored, it lets write fail with
    // an error to report.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit binds the whole process and a lowered hard limit cannot normally be raised again,
    // hence the child.
    const rlimit fsize{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &fsize);
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EntryWriter writer(fd);
    std::string failure;
    // Stops at the first failure, so the file is seen just as that failure left it.
    for (std::size_t i = 0; i < entries.size() && failure.empty(); ++i) {
      if (auto written = writer.write(entries[i], "/t/" + std::string(1, static_cast<char>('a' + i)));
          !written) {
        failure = written.error();
      }
    }
    (void)!::write(pipe_ends[1], failure.data(), failure.size());
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string failure;
  char buffer[512];
  ssize_t n = 0;
  // Reads until the end of the pipe, which comes only because the parent closed its own write end
  // first.
  while ((n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0)
    failure.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The file is read after the child has ended, so no write is still under way.
  return {file_text(output), failure};
}

TEST(EntryWriter, a_write_that_fails_part_way_leaves_only_the_whole_entries_before_it) {
  // The process number keeps test runs at the same time out of each other's file.
  const fs::path output = fs::temp_directory_path() / ("vamu-entry-writer-" + std::to_string(::getpid()));
  struct Case {
    rlim_t limit;
    std::size_t kept;
    std::string failure;
  };
  const std::string too_large = "File too large (os error 27), at the entry of ";
  // Each entry takes 29 bytes. A limit of 45 lets 16 bytes of the second through, 60 lets 2 of the
  // third, and 10 cuts into the first; each of these must be removed again. At 90 all 87 bytes
  // fit.
  const Case cases[] = {
      {45, 1, too_large + "/t/b; the file keeps the 1 whole entry before it"},
      {60, 2, too_large + "/t/c; the file keeps the 2 whole entries before it"},
      {10, 0, too_large + "/t/a; the file keeps no entry before it"},
      {90, 3, ""},
  };
  for (const Case& c : cases) {
    const Written w = write_under_limit(output, c.limit);
    std::string whole;
    for (std::size_t i = 0; i < c.kept; ++i) whole += entries[i];
    EXPECT_EQ(w.file, whole) << "limit " << c.limit;
    EXPECT_EQ(w.failure, c.failure) << "limit " << c.limit;
  }
  fs::remove(output);
}

TEST(EntryWriter, a_device_that_fails_says_where_and_why) {
  // Each write to this device fails as on a full disk. It is no regular file, so the text must end
  // after the path, with no word on kept entries.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full here";
  EntryWriter writer(full);
  const auto written = writer.write(entries[0], "/t/a");
  ::close(full);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "No space left on device (os error 28), at the entry of /t/a");
}

}  // namespace
}  // namespace tarvo::inventory
