// inventory_take, inventory_progress, inventory_stop: the page's inventory of
// a folder tree into a text file. A run is named by its output path; take
// answers its final Progress, progress a live one, stop sets its flag.
#include <fmt/format.h>
#include <limits.h>
#include <stdlib.h>

#include "brisol/inventory/output_lock.h"
#include "brisol/inventory/run_inventory.h"
#include "desktop/core/commands/command_modules.h"
#include "desktop/core/state/app.h"

namespace desktop {
namespace {

namespace inv = tarvo::inventory;

plim::Result<inv::Options> options_argument(const nlohmann::json& value) {
  auto options = inv::options_from_value(value);
  if (!options) return plim::failure("cannot be read: " + options.error());
  return options;
}

// The output's folder resolved and its own name: another spelling of the
// same file gives the same text. A folder that cannot be resolved leaves the
// path as it was given (the run will say why it cannot be created).
std::string output_file(const std::string& output) {
  const std::size_t slash = output.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : output.substr(0, slash));
  const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || folder.find('\0') != std::string::npos) return output;
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved) == nullptr) return output;
  std::string file = resolved;
  if (file != "/") file += '/';
  return file + name;
}

// Takes the run out of Inventories however the run ends, a panic included.
struct Registration {
  Inventories& inventories;
  const std::string& output;
  ~Registration() {
    std::lock_guard guard(inventories.lock);
    inventories.runs.erase(output);
  }
};

Answer inventory_take(Call& c) {
  const std::string label = c.window();
  const std::string folder = c.text("folder");
  const std::string output = c.text("output");
  const inv::Options options = c.record<inv::Options>("options", options_argument);
  if (!c.ok()) return c.refusal();

  auto progress = inv::make_shared_progress();
  Inventories& inventories = c.app().inventories;
  const std::string file = output_file(output);
  {
    std::lock_guard guard(inventories.lock);
    bool writing = inventories.runs.contains(output);
    for (const auto& [other, run] : inventories.runs) writing = writing || run.file == file;
    if (writing) return answer_failure(fmt::format("inventory: one is already writing {}", output));
    inventories.runs.emplace(output, RunningInventory{label, progress, file});
  }
  plim::Result<void> ran;
  {
    Registration registered{inventories, output};
    // Another window's process may be writing the file: its lock, taken
    // before the run empties the file, keeps this run from starting.
    auto held = brisol::hold_output(file);
    if (!held) return answer_failure(std::move(held.error()));
    if (!*held) return answer_failure(fmt::format("inventory: one is already writing {}", output));
    ran = brisol::run_inventory(folder, output, options, progress);
  }
  if (!ran) return answer_failure(std::move(ran.error()));
  return answer_json_text(inv::progress_json(inv::progress_snapshot(*progress)));
}

Answer inventory_progress(Call& c) {
  const std::string output = c.text("output");
  if (!c.ok()) return c.refusal();
  Inventories& inventories = c.app().inventories;
  std::lock_guard guard(inventories.lock);
  const auto found = inventories.runs.find(output);
  if (found == inventories.runs.end() || !found->second.progress) return answer_null();
  return answer_json_text(inv::progress_json(inv::progress_snapshot(*found->second.progress)));
}

Answer inventory_stop(Call& c) {
  const std::string output = c.text("output");
  if (!c.ok()) return c.refusal();
  Inventories& inventories = c.app().inventories;
  std::lock_guard guard(inventories.lock);
  const auto found = inventories.runs.find(output);
  if (found != inventories.runs.end() && found->second.progress) found->second.progress->stop();
  return answer_null();
}

}  // namespace

std::vector<CommandRow> inventory_commands() {
  return {
      {"inventory_take", Runs::Async, inventory_take},
      {"inventory_progress", Runs::Sync, inventory_progress},
      {"inventory_stop", Runs::Sync, inventory_stop},
  };
}

}  // namespace desktop
