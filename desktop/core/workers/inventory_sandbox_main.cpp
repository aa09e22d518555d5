// "vamu --inventory-sandbox": the sandboxed worker of an inventory. Its
// parent writes one request line on its standard input and keeps that input
// open until the worker has ended; standard output is the output file, open
// already; standard error carries Progress lines, and on failure one line of
// text. The worker reads the request, fences itself in before it opens
// anything of the folder, writes the inventory lines and ends:
//   0  done, or its input ended (the parent is gone)
//   1  a line could not be written ("OUTPUT: error" on standard error)
//   2  the request could not be read ("the request: ...")
//   3  the sandbox could not be entered ("sandbox: ...")
//
// Threads: the main thread walks and reports. Beside it, started inside the
// sandbox, the thread that ends the process when standard input ends and,
// with the crash option, the one that ends it by a fault after a second.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "brisol/inventory/run_inventory.h"
#include "brisol/media/mpv_api.h"
#include "brisol/sandbox/sandbox_enter.h"
#include "desktop/core/workers/worker_input.h"
#include "desktop/core/workers/worker_roles.h"
#include "plim/digests.h"
#include "plim/os_error.h"
#include "tarvo/inventory/records.h"

namespace desktop {
namespace {

namespace inv = tarvo::inventory;
using Clock = std::chrono::steady_clock;

// Progress lines and the failure line never interleave.
std::mutex& error_stream_lock() {
  static std::mutex lock;
  return lock;
}

void write_error_stream(std::string_view text) {
  std::lock_guard guard(error_stream_lock());
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

[[noreturn]] void leave(int code) {
  // Other threads may be in the middle of anything: end without unwinding.
  std::_Exit(code);
}

// The worker's reporter: one Progress line with one write; with the hang
// test, it stops moving at its first report after one second.
void report_progress(std::optional<Clock::time_point> hang_start, const inv::Progress& progress) {
  write_error_stream(inv::progress_json(progress) + "\n");
  if (hang_start && Clock::now() - *hang_start > std::chrono::seconds(1)) {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

// What the worker would otherwise load or read from outside the folder on
// first use: the media library with its own libraries, and the digests'
// configuration.
void load_before_the_fence() {
  (void)brisol::real_mpv();
  (void)plim::sha256_finish(plim::sha256_new());
  (void)plim::sha1_finish(plim::sha1_new());
}

[[noreturn]] void crash_test() {
  std::this_thread::sleep_for(std::chrono::seconds(1));
  volatile int* volatile nowhere = nullptr;
  *nowhere = 0;  // an unhandled fault, on purpose
  std::abort();
}

template <class Body>
void start_thread(Body body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& error) {
    write_error_stream(std::string("inventory: failed to spawn thread: ") + error.what() + "\n");
    leave(101);
  }
}

}  // namespace

void inventory_sandbox_main() {
  ::signal(SIGPIPE, SIG_IGN);
  static WorkerInput input;
  auto line = input.line();
  plim::Result<inv::Request> request = line ? inv::request_from_text(*line) : plim::failure(line.error());
  if (!request) {
    write_error_stream("the request: " + request.error() + "\n");
    leave(2);
  }

  load_before_the_fence();
  // The walk tells the kernel's devtmpfs from a tmpfs of files by the mount
  // table, which the fence keeps out.
  tarvo::PseudoFileSystems pseudo(tarvo::read_mount_table());
  if (auto entered = brisol::sandbox_enter(request->folder); !entered) {
    write_error_stream(entered.error() + "\n");
    leave(3);
  }

  if (request->options.crash) start_thread(crash_test);
  start_thread([] {
    input.drain();
    leave(0);  // the parent is gone
  });
  std::optional<Clock::time_point> hang_start;
  if (request->options.hang) hang_start = Clock::now();

  inv::SharedProgress progress([hang_start](const inv::Progress& p) { report_progress(hang_start, p); });
  const auto written = brisol::inventory_lines(request->folder, request->output, STDOUT_FILENO,
                                               request->options, progress, std::move(pseudo));
  progress.report();
  if (!written) {
    write_error_stream(request->output + ": " + written.error() + "\n");
    leave(1);
  }
  leave(0);
}

}  // namespace desktop
