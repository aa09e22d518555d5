// "vamu --inventory": one inventory from the command line. The caller writes
// one request line on standard input and keeps the input open while the run
// goes on; closing it is the stop. The process ends with one Progress line
// on standard output (exit code 0, finished or stopped), the run's failure
// text on standard error (1), or "the request: ..." when the request cannot
// be read (2). An output that another run writes, a window's or another
// command line's, is refused with "inventory: one is already writing
// OUTPUT" (1) and left as it is.
//
// The main thread runs the inventory; beside it only the thread that waits
// for the end of standard input, and the digest threads of the run.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "brisol/inventory/run_inventory.h"
#include "desktop/core/workers/worker_input.h"
#include "desktop/core/workers/worker_roles.h"
#include "plim/os_error.h"
#include "tarvo/inventory/records.h"

namespace desktop {
namespace {

namespace inv = tarvo::inventory;

void write_error_line(const std::string& text) {
  std::string line = text + "\n";
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

[[noreturn]] void leave(int code) {
  // The standard-input thread may still be reading: end without unwinding.
  std::_Exit(code);
}

}  // namespace

void inventory_main() {
  // A reader that has gone away is a failed write, not the end of the process.
  ::signal(SIGPIPE, SIG_IGN);
  static WorkerInput input;
  auto line = input.line();
  plim::Result<inv::Request> request = line ? inv::request_from_text(*line) : plim::failure(line.error());
  if (!request) {
    write_error_line("the request: " + request.error());
    leave(2);
  }
  auto progress = inv::make_shared_progress();
  try {
    std::thread([progress] {
      input.drain();
      progress->stop();
    }).detach();
  } catch (const std::system_error& error) {
    write_error_line(std::string("inventory: failed to spawn thread: ") + error.what());
    leave(1);
  }
  auto ran = brisol::run_inventory(request->folder, request->output, request->options, progress);
  if (!ran) {
    write_error_line(ran.error());
    leave(1);
  }
  (void)inv::print_progress(STDOUT_FILENO, inv::progress_snapshot(*progress));
  leave(0);
}

}  // namespace desktop
