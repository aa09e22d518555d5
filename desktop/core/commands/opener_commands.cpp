// process_open hands a file, folder or web address to the desktop; the launch
// commands belong to a launch service that this platform does not have.
#include "brisol/opener/launch.h"
#include "brisol/opener/opener.h"
#include "desktop/core/commands/command_modules.h"

namespace desktop {
namespace {

Answer process_open(Call& c) {
  auto target = c.text("target");
  if (!c.ok()) return c.refusal();
  return answer_from(brisol::process_open_work(target, brisol::session_desktop()));
}

Answer launch_opens(Call& c) {
  auto extension = c.text("extension");
  if (!c.ok()) return c.refusal();
  return answer_from(brisol::launch_opens_work(extension), [](const std::vector<brisol::LaunchEntry>& entries) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& e : entries) list.push_back({{"name", e.name}, {"executable", e.executable}, {"kind", e.kind}});
    return list;
  });
}

Answer launch_set(Call& c) {
  auto extension = c.text("extension");
  if (!c.ok()) return c.refusal();
  return answer_from(brisol::launch_set_work(extension));
}

}  // namespace

std::vector<CommandRow> opener_commands() {
  return {
      {"process_open", Runs::Async, process_open},
      {"launch_opens", Runs::Async, launch_opens},
      {"launch_set", Runs::Async, launch_set},
  };
}

}  // namespace desktop
