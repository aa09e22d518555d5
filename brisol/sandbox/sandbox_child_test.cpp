// Starting, ending and waiting for a child with exactly its three streams.
#include "brisol/sandbox/sandbox_child.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace brisol {
namespace {

const std::string child_program = VAMU_SANDBOX_TEST_CHILD;

class Scratch {
 public:
  Scratch() {
    // Fixed at first use: a test changes TMPDIR for its children.
    static const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "vamu-child-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
  }
  ~Scratch() { std::filesystem::remove_all(folder_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string path(const std::string& name) const { return folder_ + "/" + name; }

 private:
  std::string folder_;
};

plim::UniqueFd output_file(const std::string& path) {
  return plim::UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string read_to_end(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// Starts the test child, closes its input at once unless told, reads its
// standard error and waits: what it wrote to the output file and its code.
struct Finished {
  std::string output;
  std::string errors;
  std::uint32_t code = 0;
};

Finished run_child(const std::string& what, const std::string& program = child_program) {
  const Scratch scratch;
  auto child = sandbox_start(program, what, output_file(scratch.path("out")));
  EXPECT_TRUE(child.has_value()) << child.error();
  if (!child) return {};
  child->input.reset();
  Finished finished;
  finished.errors = read_to_end(child->errors.get());
  const auto code = child_wait(child->process);
  EXPECT_TRUE(code.has_value()) << code.error();
  finished.code = code.value_or(0xFFFFFFFF);
  finished.output = file_text(scratch.path("out"));
  return finished;
}

TEST(SandboxChild, holds_exactly_its_three_streams_even_beside_an_inheritable_descriptor) {
  // Open without close-on-exec, as a careless part of the parent might.
  const plim::UniqueFd stray(::open("/dev/null", O_RDONLY));
  ASSERT_TRUE(stray);
  const Finished finished = run_child("descriptors");
  EXPECT_EQ(finished.output, "0\n1\n2\n");
  EXPECT_EQ(finished.code, 0u);
}

TEST(SandboxChild, environment_is_tmpdir_alone_or_nothing) {
  const Scratch scratch;
  const std::string temporary = scratch.path("with space");
  std::filesystem::create_directory(temporary);
  ::setenv("HOME", "/home/someone", 1);
  ::setenv("DISPLAY", ":7", 1);
  ::setenv("TMPDIR", temporary.c_str(), 1);
  EXPECT_EQ(run_child("environment").output, "TMPDIR=" + temporary + "\n");
  ::setenv("TMPDIR", "", 1);
  EXPECT_EQ(run_child("environment").output, "TMPDIR=\n");
  ::unsetenv("TMPDIR");
  EXPECT_EQ(run_child("environment").output, "");
  EXPECT_TRUE(child_environment().empty());
}

TEST(SandboxChild, a_program_path_with_blanks_reaches_the_child_as_its_name) {
  const Scratch scratch;
  std::filesystem::create_directory(scratch.path("a folder"));
  const std::string program = scratch.path("a folder/the child");
  std::filesystem::copy_file(child_program, program);
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  EXPECT_EQ(run_child("name", program).output, program + "\n");
}

TEST(SandboxChild, the_parent_keeps_no_descriptor_of_the_output_file) {
  const Scratch scratch;
  const std::string out = scratch.path("out");
  auto child = sandbox_start(child_program, "wait", output_file(out));
  ASSERT_TRUE(child.has_value()) << child.error();
  struct stat file{};
  ASSERT_EQ(::stat(out.c_str(), &file), 0);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    struct stat open{};
    if (::stat(entry.path().c_str(), &open) != 0) continue;
    EXPECT_FALSE(open.st_dev == file.st_dev && open.st_ino == file.st_ino) << entry.path();
  }
  child->input.reset();  // the only way to tell the child its input ended
  EXPECT_EQ(child_wait(child->process).value_or(99), 0u);
}

TEST(SandboxChild, input_reaches_the_child_and_its_output_the_file) {
  const Scratch scratch;
  auto child = sandbox_start(child_program, "echo", output_file(scratch.path("out")));
  ASSERT_TRUE(child.has_value()) << child.error();
  const std::string line = "{\"folder\":\"/x\"}\n";
  ASSERT_EQ(::write(child->input.get(), line.data(), line.size()), static_cast<ssize_t>(line.size()));
  child->input.reset();
  EXPECT_EQ(child_wait(child->process).value_or(99), 0u);
  EXPECT_EQ(file_text(scratch.path("out")), line);
}

TEST(SandboxChild, wait_answers_the_exit_code_or_the_signal_with_the_high_bit) {
  const Finished exited = run_child("exit 7");
  EXPECT_EQ(exited.code, 7u);
  EXPECT_EQ(exited.errors, "leaving with 7\n");
  EXPECT_EQ(run_child("segfault").code, 0x8000000Bu);
}

TEST(SandboxChild, a_killed_child_ends_with_code_1) {
  const Scratch scratch;
  auto child = sandbox_start(child_program, "wait", output_file(scratch.path("out")));
  ASSERT_TRUE(child.has_value()) << child.error();
  EXPECT_FALSE(child_ended_within(child->process, 0));
  ASSERT_TRUE(child_kill(child->process).has_value());
  EXPECT_TRUE(child_ended_within(child->process, 30000));
  EXPECT_EQ(child_wait(child->process).value_or(99), 1u);
  // Reaped: a second kill fails, which callers ignore.
  EXPECT_FALSE(child_kill(child->process).has_value());
}

TEST(SandboxChild, a_program_that_cannot_start_fails_and_closes_the_output) {
  const Scratch scratch;
  plim::UniqueFd out = output_file(scratch.path("out"));
  const int number = out.get();
  auto child = sandbox_start(scratch.path("missing"), "wait", std::move(out));
  ASSERT_FALSE(child.has_value());
  EXPECT_EQ(child.error(), "No such file or directory (os error 2)");
  EXPECT_EQ(::fcntl(number, F_GETFD), -1);
}

}  // namespace
}  // namespace brisol
