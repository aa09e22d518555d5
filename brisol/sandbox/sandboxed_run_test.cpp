// The parent's side of a sandboxed run against a stand-in child that does
// what its request line says: answers, kept lines, stops, floods and a child
// that closes its standard error and goes on.
#include "brisol/sandbox/sandboxed_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace brisol {
namespace {

// Naming a program explicitly also bypasses the check that this process is marked as having a
// sandboxed child.
const std::string child_program = VAMU_SANDBOX_TEST_CHILD;

struct Outcome {
  plim::Result<void> answer;
  std::vector<std::string> progress;
  std::string output;
};

// Runs the stand-in on `request`; `stop_when` is polled every 10 ms on a
// thread of its own and sets the stop when it says so.
Outcome run(const std::string& request, const std::function<bool(const std::vector<std::string>&)>& stop_when = {}) {
  // Runs within one process share this name, which works because they follow one another and the
  // file is truncated on opening and removed at the end.
  const std::string out =
      (std::filesystem::temp_directory_path() / ("vamu-run-" + std::to_string(::getpid()) + ".txt")).string();
  std::atomic<bool> stopped{false};
  // Guards `outcome.progress`, which the calling thread fills through take_progress while the
  // stopper thread reads it.
  std::mutex lock;
  Outcome outcome;
  SandboxedRun sandboxed;
  sandboxed.request_line = request;
  sandboxed.stopped = &stopped;
  sandboxed.take_progress = [&](std::string_view line) {
    // Returning false says the line is no progress, which leaves it to be kept for the failure
    // text.
    if (line.empty() || line[0] != 'P') return false;
    std::lock_guard guard(lock);
    outcome.progress.emplace_back(line);
    return true;
  };
  sandboxed.reading_path = [] { return std::string("/folder/a.jpg"); };
  std::atomic<bool> done{false};
  std::thread stopper([&] {
    // Without a `stop_when` the loop ends at once; calling the empty function would throw.
    while (stop_when && !done.load()) {
      {
        std::lock_guard guard(lock);
        if (stop_when(outcome.progress)) {
          stopped.store(true);
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  outcome.answer =
      run_sandboxed_child(sandboxed, plim::UniqueFd(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)),
                          child_program);
  // Ends the stopper when its condition never came true; without it the join would wait for ever.
  done.store(true);
  stopper.join();
  // The child has ended by now, so the file holds all it wrote.
  std::ifstream in(out, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  outcome.output = text.str();
  std::filesystem::remove(out);
  return outcome;
}

// Folds both outcomes into one string, so that an unexpected failure shows its text in the test's
// report.
std::string failure_of(const Outcome& outcome) { return outcome.answer ? "success" : outcome.answer.error(); }

TEST(SandboxedRun, the_child_gets_one_request_line_and_writes_the_output_file) {
  const Outcome outcome = run("request");
  EXPECT_EQ(failure_of(outcome), "success");
  // The line feed is not part of the request: run_sandboxed_child appends it when writing the
  // line.
  EXPECT_EQ(outcome.output, "request\n");
}

TEST(SandboxedRun, progress_lines_reach_the_run_and_a_clean_exit_is_success) {
  const Outcome outcome = run("progress");
  EXPECT_EQ(failure_of(outcome), "success");
  EXPECT_EQ(outcome.progress, (std::vector<std::string>{"P1", "P2", "P3"}));
}

TEST(SandboxedRun, a_failed_child_names_the_path_the_code_and_its_last_four_lines) {
  // Six lines are written before the exit with 3, and the last four, 3 to 6, survive. With no
  // lines, as in the second case, the text stops after the code.
  EXPECT_EQ(failure_of(run("junk 6 3")),
            "inventory: the sandbox process ended without finishing, reading /folder/a.jpg, exit code: 3; "
            "junk 3; junk 4; junk 5; junk 6");
  EXPECT_EQ(failure_of(run("junk 0 2")),
            "inventory: the sandbox process ended without finishing, reading /folder/a.jpg, exit code: 2");
}

TEST(SandboxedRun, a_crashed_child_shows_its_signal_in_hexadecimal) {
  // The highest bit marks an end by signal and the low bits carry its number: 0x80000000 plus 11,
  // SIGSEGV, gives 0x8000000b.
  EXPECT_EQ(failure_of(run("crash")),
            "inventory: the sandbox process ended without finishing, reading /folder/a.jpg, exit code: 0x8000000b");
}

TEST(SandboxedRun, an_endless_line_is_capped_in_the_failure_text) {
  const std::string text = failure_of(run("flood 5000000"));
  // The overlong line is cut to child_line_limit characters, and "after" as an entry of its own
  // shows that reading picks up again at the next line.
  EXPECT_EQ(text, "inventory: the sandbox process ended without finishing, reading /folder/a.jpg, exit code: 1; " +
                      std::string(child_line_limit, 'x') + "; after");
}

// Both children say so with a progress line before they begin; the run is
// stopped once it has heard it.
bool begun(const std::vector<std::string>& progress) { return !progress.empty(); }

TEST(SandboxedRun, a_child_flooding_one_endless_line_still_stops) {
  const Outcome outcome = run("flood 0", begun);
  // A stopped run counts as a success, so the killed child's exit code does not appear.
  EXPECT_EQ(failure_of(outcome), "success");
  EXPECT_EQ(outcome.progress, std::vector<std::string>{"P flooding"});
}

TEST(SandboxedRun, a_child_that_closed_its_standard_error_and_goes_on_still_stops) {
  // Without the stop the run would wait for this child for ever.
  const Outcome outcome = run("deaf", begun);
  EXPECT_EQ(failure_of(outcome), "success");
  EXPECT_EQ(outcome.progress, std::vector<std::string>{"P deaf"});
}

TEST(SandboxedRun, a_program_that_cannot_start_is_a_failure_of_this_side) {
  std::atomic<bool> stopped{false};
  SandboxedRun sandboxed;
  // take_progress can stay empty, as the start fails before any report is read.
  sandboxed.request_line = "request";
  sandboxed.stopped = &stopped;
  const auto answer = run_sandboxed_child(sandboxed, plim::UniqueFd(::open("/dev/null", O_WRONLY | O_CLOEXEC)),
                                          "/nonexistent/vamu");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "inventory: the sandbox process: No such file or directory (os error 2)");
}

TEST(SandboxedRun, a_test_program_never_starts_a_copy_of_itself) {
  std::atomic<bool> stopped{false};
  SandboxedRun sandboxed;
  sandboxed.request_line = "request";
  sandboxed.stopped = &stopped;
  // With no program given the call means this executable, and it is refused before anything starts
  // because nothing here marks the process.
  const auto answer = run_sandboxed_child(sandboxed, plim::UniqueFd(::open("/dev/null", O_WRONLY | O_CLOEXEC)));
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "inventory: the sandbox process: this program has no sandboxed child");
}

TEST(SandboxedRun, writing_to_a_reader_that_is_gone_fails_with_epipe_and_the_process_lives) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  // SIGPIPE would by default end the whole test program. It is blocked during the write and then
  // consumed, leaving just the EPIPE error.
  const auto written = write_all_no_sigpipe(ends[1], "a request\n");
  ::close(ends[1]);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "Broken pipe (os error 32)");
}

TEST(SandboxedRun, exit_code_texts) {
  EXPECT_EQ(exit_code_text(0), "exit code: 0");
  EXPECT_EQ(exit_code_text(3), "exit code: 3");
  // The hexadecimal digits come out in lower case, whatever the case of the literal.
  EXPECT_EQ(exit_code_text(0x8000000Bu), "exit code: 0x8000000b");
}

}  // namespace
}  // namespace brisol
