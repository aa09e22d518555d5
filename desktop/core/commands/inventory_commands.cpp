// inventory_take, inventory_progress, inventory_stop: the page's inventory of
// a folder tree into a text file. A run is named by its output path; take
// answers its final Progress, progress a live one, stop sets its flag.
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
  {
    std::lock_guard guard(inventories.lock);
    if (inventories.runs.contains(output)) return answer_failure(brisol::already_writing(output));
    inventories.runs.emplace(output, RunningInventory{label, progress});
  }
  plim::Result<void> ran;
  {
    Registration registered{inventories, output};
    // The run refuses, untouched, a file that another spelling of its path
    // or another process is writing: it holds the output's lock.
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
