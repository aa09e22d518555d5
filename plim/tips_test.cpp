/*
 * Tests the sampling plan and the digest built on it. The plan tests are pure arithmetic: a table
 * of sizes, a sweep of invariants, the largest size and the panics. The digest tests write scratch
 * files, open them through OpenFile and compare base32 texts, with a Python model or a hand-built
 * input as the reference. The last test gives descriptors and sizes that cannot be read and
 * expects the error text.
 */
#include "plim/tips.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "plim/digests.h"
#include "plim/panic.h"
#include "plim/test_support.h"

namespace {

using plim::ByteRange;
using plim::testing::ScratchFolder;

// An open descriptor, closed at the end.
struct OpenFile {
  // A failed open leaves fd at -1, which then shows up as a failed digest and not as a crash.
  explicit OpenFile(const std::filesystem::path& path, int flags = O_RDONLY)
      : fd(::open(path.c_str(), flags | O_CLOEXEC)) {}
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
  // Copies are forbidden because two owners would close the same descriptor number twice, the
  // second time perhaps someone else's.
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd;
};

// The size is passed apart from the file, so a test can claim more bytes than the file has.
plim::Result<plim::TipsHash> digest_of(const std::filesystem::path& path, std::uint64_t size) {
  OpenFile file(path);
  return plim::tips_digest(file.fd, size);
}

// Folds failure and success into one text, so that a comparison that fails prints the reason in
// place of a digest.
std::string digest_text(const plim::Result<plim::TipsHash>& hash) {
  if (!hash) return "failed: " + hash.error();
  if (!hash->digest) return "no digest";
  return plim::data_base32(*hash->digest);
}

TEST(TipsPlan, the_ranges_for_a_4096_byte_unit) {
  struct Case {
    std::uint64_t size;
    std::vector<ByteRange> ranges;
    std::uint64_t total;
  };
  // The sizes sit on both sides of each change of shape: 16384 is the last one read whole, 16385
  // and 20480 join the middle to the end, and 20481 is the first with three ranges. For 1000000
  // the middle is 500000 / 4096 = 122 units, or 499712, and the total is 12288 plus the remainder
  // 576.
  const std::vector<Case> cases = {
      {1, {{0, 1}}, 1},
      {4095, {{0, 4095}}, 4095},
      {4096, {{0, 4096}}, 4096},
      {16384, {{0, 16384}}, 16384},
      {16385, {{0, 4096}, {8192, 16385}}, 12289},
      {20480, {{0, 4096}, {8192, 20480}}, 16384},
      {20481, {{0, 4096}, {8192, 12288}, {16384, 20481}}, 12289},
      {40960, {{0, 4096}, {20480, 24576}, {32768, 40960}}, 16384},
      {1000000, {{0, 4096}, {499712, 503808}, {995328, 1000000}}, 12864},
  };
  for (const Case& c : cases) {
    const plim::TipsPlan plan = plim::plan_tips(c.size, 4096);
    EXPECT_EQ(plan.ranges, c.ranges) << c.size;
    EXPECT_EQ(plan.total, c.total) << c.size;
    // Rounding up by addition is fine at these sizes; near 2^64 the sum would wrap.
    EXPECT_EQ(plan.units, (c.size + 4095) / 4096) << c.size;
    EXPECT_EQ(plan.whole_units, c.size / 4096) << c.size;
    EXPECT_EQ(plan.remainder, c.size % 4096) << c.size;
  }
}

TEST(TipsPlan, ranges_cover_their_total_and_never_touch_at_any_size) {
  for (const std::uint64_t unit : {1u, 3u, 4096u}) {
    // Units 1 and 3 try each size below 40 units. For 4096 the step of 97 keeps the run short, and
    // being odd it shifts the remainder from one size to the next.
    for (std::uint64_t size = 1; size < 40 * unit; size += (unit > 3 ? 97 : 1)) {
      const plim::TipsPlan plan = plim::plan_tips(size, unit);
      std::uint64_t covered = 0;
      for (std::size_t i = 0; i < plan.ranges.size(); ++i) {
        const ByteRange r = plan.ranges[i];
        ASSERT_LT(r.start, r.end) << size;
        if (i > 0) {
          // Strictly less, so ranges that merely touch fail too: they should have been joined into
          // one.
          ASSERT_LT(plan.ranges[i - 1].end, r.start) << size << " unit " << unit;
        }
        covered += r.end - r.start;
      }
      ASSERT_EQ(covered, plan.total) << size << " unit " << unit;
      // The sample must reach the last byte, whichever shape the plan took.
      ASSERT_EQ(plan.ranges.back().end, size);
      ASSERT_LE(plan.total, 4 * unit);
    }
  }
}

TEST(TipsPlan, the_largest_sizes_do_not_overflow) {
  // 2^64 - 1 is 2^52 - 1 whole units and a remainder of 4095, so units is 2^52 and the last range
  // starts at 2^64 - 8192. Adding unit - 1 to round up would wrap here.
  const plim::TipsPlan plan = plim::plan_tips(UINT64_MAX, 4096);
  ASSERT_EQ(plan.ranges.size(), 3u);
  EXPECT_EQ(plan.ranges[2].end, UINT64_MAX);
  EXPECT_EQ(plan.ranges[2].start, 4096 * (plan.units - 2));
  EXPECT_EQ(plan.total, 3 * 4096 + 4095);
}

TEST(TipsPlan, a_size_or_unit_of_zero_panics_with_both_numbers) {
  // A unit of 0 must be caught before the divisions, and a size of 0 would leave no byte to
  // sample.
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> cases = {{0, 4096}, {5, 0}, {0, 0}};
  for (const auto& [size, unit] : cases) {
    try {
      (void)plim::plan_tips(size, unit);
      // ADD_FAILURE does not leave the test, so the remaining pairs still run.
      ADD_FAILURE() << "no panic for " << size << ", " << unit;
    } catch (const plim::Panic& p) {
      EXPECT_EQ(p.message,
                "not a file and unit to measure: " + std::to_string(size) + ", " + std::to_string(unit));
    }
  }
}

TEST(TipsDigest, matches_an_independent_model_around_the_unit_boundaries) {
  if (!plim::testing::have_program("python3")) GTEST_SKIP() << "python3 is not installed";
  ScratchFolder folder;
  // The model's lines carry no size that is checked here; they are matched by position, so both
  // loops must walk this list in the same order.
  const std::vector<std::uint64_t> sizes = {1, 4095, 4096, 16384, 16385, 20480, 20481, 40960, 1000000};
  std::string command = "python3 " VAMU_SOURCE_DIR "/plim/tips_model.py";
  for (const std::uint64_t size : sizes) {
    const auto path = folder.path() / ("file-" + std::to_string(size));
    plim::testing::write_file(path, plim::testing::pattern_bytes(size, size));
    command += " " + plim::testing::shell_quoted(path);
  }
  const auto model = plim::testing::command_output(command);  // one line a file
  ASSERT_TRUE(model.has_value());
  std::size_t line_start = 0;
  for (const std::uint64_t size : sizes) {
    const std::size_t line_end = model->find('\n', line_start);
    // Fewer lines than files would otherwise cut the expected text wrongly.
    ASSERT_NE(line_end, std::string::npos);
    const std::string expected = model->substr(line_start, line_end - line_start);
    line_start = line_end + 1;

    const auto hash = digest_of(folder.path() / ("file-" + std::to_string(size)), size);
    EXPECT_EQ(digest_text(hash), expected) << size;
    ASSERT_TRUE(hash.has_value());
    EXPECT_EQ(hash->state, plim::HashState::done);
    EXPECT_EQ(hash->size, size);
    // The record must count the planned sample and not the file: 12864 for the file of 1000000
    // bytes.
    EXPECT_EQ(hash->bytes_read, plim::plan_tips(size, 4096).total);
    EXPECT_LE(hash->start_tick, hash->end_tick);
    EXPECT_EQ(hash->duration, hash->end_tick - hash->start_tick);
  }
}

TEST(TipsDigest, a_one_byte_file_hashes_its_label_and_its_byte) {
  ScratchFolder folder;
  const auto path = folder.path() / "one";
  plim::testing::write_file(path, std::vector<std::uint8_t>{'x'});
  const auto hash = digest_of(path, 1);
  ASSERT_TRUE(hash.has_value()) << hash.error();
  // Spells out the whole hash input for size 1: the label, the size, a dot and the file's one
  // byte. This pins the layout even where Python is absent.
  const plim::Data expected = plim::data_sha256(plim::data_from_text("Vamu.Tips.SHA256.4KiB.1.x"));
  EXPECT_EQ(digest_text(hash), plim::data_base32(expected));
}

TEST(TipsDigest, bytes_outside_the_planned_ranges_do_not_count_and_bytes_inside_do) {
  ScratchFolder folder;
  const std::uint64_t size = 1000000;
  const auto original = plim::testing::pattern_bytes(size, 3);
  // Writes a copy with one bit flipped at changed_at; an offset of size or more leaves the bytes
  // as they were, which is how the base file is made.
  auto path_of = [&](const char* name, std::uint64_t changed_at) {
    auto bytes = original;
    if (changed_at < size) bytes[changed_at] ^= 0x01;
    const auto path = folder.path() / name;
    plim::testing::write_file(path, bytes);
    return path;
  };
  const std::string base = digest_text(digest_of(path_of("original", size), size));
  // 256 bits in base32 take 52 characters. The check also proves that base is a digest; two equal
  // failure texts would satisfy the comparisons below.
  ASSERT_EQ(base.size(), 52u);
  // Outside: between the ranges; inside: each range's first and last byte.
  for (const std::uint64_t at : {4096u, 499711u, 503808u, 995327u}) {
    EXPECT_EQ(digest_text(digest_of(path_of("outside", at), size)), base) << at;
  }
  for (const std::uint64_t at : {0u, 4095u, 499712u, 503807u, 995328u, 999999u}) {
    EXPECT_NE(digest_text(digest_of(path_of("inside", at), size)), base) << at;
  }
}

TEST(TipsDigest, failures_answer_the_error_and_no_record) {
  ScratchFolder folder;
  const auto small_path = folder.path() / "small";
  plim::testing::write_file(small_path, plim::testing::pattern_bytes(100, 1));
  const auto short_path = folder.path() / "short";
  // With a claimed size of 1000000 the first 4096 bytes are there, but the middle range at 499712
  // lies past the end, so the failure comes after a good read.
  plim::testing::write_file(short_path, plim::testing::pattern_bytes(20000, 1));
  // A pipe has no position, so pread fails on it at once and nothing needs to be written into it.
  int pipe_ends[2] = {-1, -1};
  ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
  // A folder can be opened for reading; the error comes only from the read itself.
  OpenFile folder_itself(folder.path(), O_RDONLY | O_DIRECTORY);

  struct Case {
    const char* what;
    // Held as a function so that each digest runs inside the loop, while the paths and descriptors
    // it refers to are still alive.
    std::function<plim::Result<plim::TipsHash>()> run;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a file that became shorter than its size, in its whole read",
       [&] { return digest_of(small_path, 1000); }, "failed to fill whole buffer"},
      {"a file that became shorter, past its first range", [&] { return digest_of(short_path, 1000000); },
       "failed to fill whole buffer"},
      {"a descriptor that cannot be positioned", [&] { return plim::tips_digest(pipe_ends[0], 10); },
       "Illegal seek (os error 29)"},
      {"a folder", [&] { return plim::tips_digest(folder_itself.fd, 10); }, "Is a directory (os error 21)"},
      {"a closed descriptor", [&] { return plim::tips_digest(-1, 10); }, "Bad file descriptor (os error 9)"},
  };
  for (const Case& c : cases) {
    const auto hash = c.run();
    ASSERT_FALSE(hash.has_value()) << c.what;
    EXPECT_EQ(hash.error(), c.error) << c.what;
  }
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

}  // namespace
