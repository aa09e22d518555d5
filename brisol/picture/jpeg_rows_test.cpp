#include "brisol/picture/jpeg_rows.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>

#include "brisol/picture/picture_test_files.h"

namespace brisol {
namespace {

using testing::picture_file;

// jpeg_rows of the file in a child process held to `address_space` bytes,
// so that an allocation the decoder should never make fails there rather
// than pass unseen on a machine that promises memory it does not have:
// "rows" and their size, or the failure.
std::string rows_within(const std::string& name, int shrink, std::uint64_t most_bytes,
                        std::uint64_t address_space) {
  std::array<int, 2> pipe_ends{};
  if (::pipe(pipe_ends.data()) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    const rlimit limit{address_space, address_space};
    ::setrlimit(RLIMIT_AS, &limit);
    const int fd = ::open(picture_file(name).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat about {};
    ::fstat(fd, &about);
    auto rows = jpeg_rows(fd, static_cast<std::uint64_t>(about.st_size), shrink, most_bytes);
    const std::string said =
        rows ? "rows " + std::to_string(rows->width) + "x" + std::to_string(rows->height) : rows.error();
    [[maybe_unused]] auto wrote = ::write(pipe_ends[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string said;
  std::array<char, 512> buffer{};
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer.data(), buffer.size())) > 0;)
    said.append(buffer.data(), static_cast<std::size_t>(got));
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return "the child ended by signal " + std::to_string(WTERMSIG(status));
  return said;
}

constexpr std::uint64_t gibibyte = 1ull << 30;

// A header of a few hundred bytes claiming 40000 x 40000 pixels once made
// the decoder allocate gigabytes of coefficients before the size was
// measured against the bound.
TEST(JpegRows, a_progressive_header_claiming_more_than_the_bound_fails_before_the_decoder_allocates) {
  VAMU_NEED_PICTURE_FILE("claims-40000-progressive.jpg");
  EXPECT_EQ(rows_within("claims-40000-progressive.jpg", 8, 1u << 22, 2 * gibibyte),
            "5000 by 5000 pixels are more than this decode may take");
}

// Within the bound by its shrunk size, but not by the coefficients it keeps
// at full size: the decoder's own memory is held to the bound too.
TEST(JpegRows, a_progressive_picture_whose_coefficients_exceed_the_bound_fails_as_a_text) {
  VAMU_NEED_PICTURE_FILE("claims-4000-progressive.jpg");
  const std::string said = rows_within("claims-4000-progressive.jpg", 8, 1u << 22, 2 * gibibyte);
  EXPECT_EQ(said.rfind("rows", 0), std::string::npos) << said;
  EXPECT_EQ(said.find("signal"), std::string::npos) << said;
  EXPECT_FALSE(said.empty());
}

TEST(JpegRows, a_small_progressive_picture_within_the_bound_is_read) {
  VAMU_NEED_PICTURE_FILE("small-progressive.jpg");
  EXPECT_EQ(rows_within("small-progressive.jpg", 1, 1u << 22, 2 * gibibyte), "rows 16x16");
}

}  // namespace
}  // namespace brisol
