// scout_tip: what a file is, from its first bytes. The reply is the Tip's
// own JSON text, passed to the page as it stands.
#include "desktop/core/commands/command_modules.h"
#include "tarvo/scout/scout_file.h"
#include "tarvo/scout/tip_json.h"

namespace desktop {
namespace {

Answer scout_tip(Call& c) {
  auto path = c.text("path");
  if (!c.ok()) return c.refusal();
  auto tip = tarvo::scout::scout_path(path);
  if (!tip) return answer_failure(std::move(tip.error()));
  return answer_json_text(tarvo::scout::tip_json_text(*tip));
}

}  // namespace

std::vector<CommandRow> scout_commands() {
  return {
      {"scout_tip", Runs::Async, scout_tip},
  };
}

}  // namespace desktop
