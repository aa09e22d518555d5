#include "brisol/sandbox/sandboxed_inventory.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "brisol/inventory/run_sandboxed.h"
#include "brisol/sandbox/sandboxed_run.h"
#include "tarvo/inventory/output_tail.h"

namespace brisol {

namespace inv = tarvo::inventory;

namespace {

// The output as this side keeps it while the child writes it: to cut it back
// and to read its last entries once the child has ended. Empty for a device
// or a FIFO, which keep nothing to mend.
struct OutputKept {
  plim::UniqueFd writing;
  plim::UniqueFd reading;
};

OutputKept keep_output(int file) {
  struct stat st {};
  if (::fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  OutputKept kept{
      plim::UniqueFd(::fcntl(file, F_DUPFD_CLOEXEC, 0)),
      plim::UniqueFd(::open(fmt::format("/proc/self/fd/{}", file).c_str(), O_RDONLY | O_CLOEXEC))};
  if (!kept.writing || !kept.reading) return {};
  return kept;
}

// A child that did not finish (killed on a stop, or crashed) may have ended
// in the middle of an entry: the output keeps only its whole entries. After
// a stop, the file the child had begun (`last`, begun after `previous`) is
// counted only when its entry is there. What cannot be read back is left.
void keep_whole_entries(const OutputKept& kept, bool indent, bool stopped, inv::SharedProgress& progress,
                        const std::string& last, const std::string& previous) {
  if (!kept.reading) return;
  struct stat st {};
  if (::fstat(kept.writing.get(), &st) != 0) return;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const auto end = inv::whole_entries_end(kept.reading.get(), size, indent);
  if (!end) return;
  if (*end < size && ::ftruncate(kept.writing.get(), static_cast<off_t>(*end)) != 0) return;
  if (!stopped || last.empty() || progress.files.load() == 0) return;
  const auto held = inv::holds_entry_of(kept.reading.get(), *end, last, previous);
  if (held && !*held) progress.files -= 1;
}

}  // namespace

plim::Result<void> run_sandboxed_program(const std::string& program, const std::string& folder,
                                         const std::string& output, const inv::Options& options,
                                         plim::UniqueFd file,
                                         const std::shared_ptr<inv::SharedProgress>& progress) {
  inv::Request request{folder, output, options};
  request.options.sandbox = true;  // a child never starts a child, but says it is one
  const OutputKept kept = keep_output(file.get());
  // The paths of the last two files the child began, as it reported them.
  std::string last;
  std::string previous;
  SandboxedRun run;
  run.request_line = inv::request_json(request);
  run.stopped = &progress->stopped;
  run.take_progress = [&progress, &last, &previous](std::string_view line) {
    auto reported = inv::progress_from_text(line);
    if (!reported) return false;
    // The child's own stopped flag is not ours: only this side stops a run.
    progress->folders.store(reported->folders);
    progress->files.store(reported->files);
    progress->bytes.store(reported->bytes);
    progress->size.store(reported->size);
    progress->read.store(reported->read);
    if (reported->path != last) {
      previous = std::move(last);
      last = reported->path;
    }
    progress->set_path(std::move(reported->path));
    return true;
  };
  run.reading_path = [&progress] { return inv::progress_snapshot(*progress).path; };
  auto ran = run_sandboxed_child(run, std::move(file), program);
  // A child that finished wrote every entry whole and counted them.
  if (ran && !progress->is_stopped()) return ran;
  keep_whole_entries(kept, options.indent, progress->is_stopped(), *progress, last, previous);
  return ran;
}

plim::Result<void> run_sandboxed(const std::string& folder, const std::string& output,
                                 const inv::Options& options, plim::UniqueFd file,
                                 const std::shared_ptr<inv::SharedProgress>& progress) {
  return run_sandboxed_program({}, folder, output, options, std::move(file), progress);
}

}  // namespace brisol
