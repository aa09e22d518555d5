#include "brisol/inventory/run_inventory.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include "brisol/allocator.h"
#include "brisol/inventory/output_lock.h"
#include "brisol/inventory/run_sandboxed.h"
#include "brisol/media/mpv_probe.h"
#include "plim/os_error.h"
#include "plim/unique_fd.h"
#include "tarvo/inventory/inventory_lines.h"
#include "tarvo/listing/system_path.h"

namespace brisol {
namespace {

constexpr double probe_seconds = 10;

struct ClaimedOutput {
  plim::UniqueFd file;
  OutputLock lock;  // held until the run has ended
};

plim::Result<ClaimedOutput> output_failure(const std::string& output, std::string_view error) {
  return plim::failure(fmt::format("inventory: {}: {}", output, error));
}

// Opens the output without emptying it, takes its lock, and only then
// empties it: a run refused for the lock leaves the file as it was, and a
// run that writes it is the only one.
plim::Result<ClaimedOutput> claim_output(const std::string& output) {
  if (tarvo::holds_nul(output)) return output_failure(output, tarvo::nul_in_path_text);
  auto folder = output_lock_folder();
  if (!folder) return plim::failure(std::move(folder.error()));
  // Not blocking, so that a FIFO of that name without a reader is refused
  // at once instead of holding the run for ever.
  // The entries name every path of the tree and its digests: the file is
  // its owner's alone, whatever the umask (one that is there keeps its mode).
  plim::UniqueFd fd(::open(output.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600));
  if (!fd) return output_failure(output, plim::last_os_error_text());
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return output_failure(output, plim::last_os_error_text());
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return output_failure(output, plim::last_os_error_text());
  auto held = hold_output(*folder, st.st_dev, st.st_ino);
  if (!held) return plim::failure(std::move(held.error()));
  if (!*held) return plim::failure(already_writing(output));
  // A device or a FIFO keeps nothing of an earlier run to empty.
  if (S_ISREG(st.st_mode) && ::ftruncate(fd.get(), 0) != 0)
    return output_failure(output, plim::last_os_error_text());
  return ClaimedOutput{std::move(fd), std::move(**held)};
}

// Writes to a file whose name is gone go on succeeding, and the file goes
// with its last descriptor: a run whose output is no longer where its
// caller will look for it has lost the inventory, and says so.
plim::Result<void> output_in_place(const std::string& output, int fd) {
  struct stat held {};
  if (::fstat(fd, &held) != 0)
    return plim::failure(fmt::format("inventory: {}: {}", output, plim::last_os_error_text()));
  if (held.st_nlink == 0) {
    return plim::failure(
        fmt::format("inventory: {} was removed during the run, so the inventory was not kept", output));
  }
  struct stat named {};
  if (::stat(output.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
    return plim::failure(fmt::format(
        "inventory: {} was moved or replaced during the run, so the inventory was not kept there", output));
  }
  return {};
}

}  // namespace

nlohmann::json media_probe_record(const std::string& path) {
  auto probe = mpv_probe(path, probe_seconds);
  if (!probe) return nlohmann::json{{"error", probe.error()}};
  return tarvo::inventory::probe_record(probe->duration, probe->format, probe->tracks);
}

plim::Result<void> inventory_lines(const std::string& folder, const std::string& output, int out,
                                   const tarvo::inventory::Options& options,
                                   tarvo::inventory::SharedProgress& progress,
                                   tarvo::PseudoFileSystems pseudo) {
  return tarvo::inventory::write_inventory(folder, output, out, options, progress, media_probe_record,
                                           std::move(pseudo));
}

plim::Result<void> run_inventory(const std::string& folder, const std::string& output,
                                 const tarvo::inventory::Options& options,
                                 const std::shared_ptr<tarvo::inventory::SharedProgress>& progress) {
  auto claimed = claim_output(output);
  if (!claimed) return plim::failure(std::move(claimed.error()));
  if (options.sandbox) {
    // The worker gets a handle of its own; this one stays to see the file
    // still in place at the end.
    plim::UniqueFd handed(::fcntl(claimed->file.get(), F_DUPFD_CLOEXEC, 0));
    if (!handed) return plim::failure(fmt::format("inventory: {}: {}", output, plim::last_os_error_text()));
    auto ran = run_sandboxed(folder, output, options, std::move(handed), progress);
    if (!ran) return ran;
  } else {
    // Each media probe's big block, kept for the next probe rather than
    // faulted in afresh for every file (the sandboxed worker keeps it as well).
    const BigBlocksKept kept;
    auto written = inventory_lines(folder, output, claimed->file.get(), options, *progress);
    if (!written) return plim::failure(fmt::format("inventory: {}: {}", output, written.error()));
  }
  return output_in_place(output, claimed->file.get());
}

}  // namespace brisol
