#include "brisol/inventory/run_inventory.h"

#include <fcntl.h>

#include <fmt/format.h>

#include "brisol/allocator.h"
#include "brisol/inventory/run_sandboxed.h"
#include "brisol/media/mpv_probe.h"
#include "plim/os_error.h"
#include "plim/unique_fd.h"
#include "tarvo/inventory/inventory_lines.h"
#include "tarvo/listing/system_path.h"

namespace brisol {
namespace {

constexpr double probe_seconds = 10;

plim::Result<plim::UniqueFd> create_output(const std::string& output) {
  if (tarvo::holds_nul(output)) return plim::failure(tarvo::nul_in_path_text);
  // Not blocking, so that a FIFO of that name without a reader is refused
  // at once instead of holding the run for ever.
  plim::UniqueFd fd(::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
  if (!fd) return plim::failure(plim::last_os_error_text());
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return plim::failure(plim::last_os_error_text());
  }
  return fd;
}

}  // namespace

nlohmann::json media_probe_record(const std::string& path) {
  auto probe = mpv_probe(path, probe_seconds);
  if (!probe) return nlohmann::json{{"error", probe.error()}};
  return tarvo::inventory::probe_record(probe->duration, probe->format, probe->tracks);
}

plim::Result<void> inventory_lines(const std::string& folder, const std::string& output, int out,
                                   const tarvo::inventory::Options& options,
                                   tarvo::inventory::SharedProgress& progress) {
  return tarvo::inventory::write_inventory(folder, output, out, options, progress, media_probe_record);
}

plim::Result<void> run_inventory(const std::string& folder, const std::string& output,
                                 const tarvo::inventory::Options& options,
                                 const std::shared_ptr<tarvo::inventory::SharedProgress>& progress) {
  auto file = create_output(output);
  if (!file) return plim::failure(fmt::format("inventory: {}: {}", output, file.error()));
  if (options.sandbox) return run_sandboxed(folder, output, options, std::move(*file), progress);
  // Each media probe's big block, kept for the next probe rather than faulted
  // in afresh for every file (the sandboxed worker keeps it as well).
  const BigBlocksKept kept;
  auto written = inventory_lines(folder, output, file->get(), options, *progress);
  if (!written) return plim::failure(fmt::format("inventory: {}: {}", output, written.error()));
  return {};
}

}  // namespace brisol
