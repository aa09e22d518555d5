#include "brisol/sandbox/sandboxed_inventory.h"

#include "brisol/inventory/run_sandboxed.h"
#include "brisol/sandbox/sandboxed_run.h"

namespace brisol {

namespace inv = tarvo::inventory;

plim::Result<void> run_sandboxed_program(const std::string& program, const std::string& folder,
                                         const std::string& output, const inv::Options& options, plim::UniqueFd file,
                                         const std::shared_ptr<inv::SharedProgress>& progress) {
  inv::Request request{folder, output, options};
  request.options.sandbox = true;  // a child never starts a child, but says it is one
  SandboxedRun run;
  run.request_line = inv::request_json(request);
  run.stopped = &progress->stopped;
  run.take_progress = [&progress](std::string_view line) {
    auto reported = inv::progress_from_text(line);
    if (!reported) return false;
    // The child's own stopped flag is not ours: only this side stops a run.
    progress->folders.store(reported->folders);
    progress->files.store(reported->files);
    progress->bytes.store(reported->bytes);
    progress->size.store(reported->size);
    progress->read.store(reported->read);
    progress->set_path(std::move(reported->path));
    return true;
  };
  run.reading_path = [&progress] { return inv::progress_snapshot(*progress).path; };
  return run_sandboxed_child(run, std::move(file), program);
}

plim::Result<void> run_sandboxed(const std::string& folder, const std::string& output, const inv::Options& options,
                                 plim::UniqueFd file, const std::shared_ptr<inv::SharedProgress>& progress) {
  return run_sandboxed_program({}, folder, output, options, std::move(file), progress);
}

}  // namespace brisol
