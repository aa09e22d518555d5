// log_start, log_append: the page's side of the process log.
#include "desktop/core/commands/command_modules.h"
#include "desktop/core/state/log_buffer.h"

namespace desktop {
namespace {

Answer log_start(Call& c) {
  auto path = c.text("path");
  if (!c.ok()) return c.refusal();
  process_log().start(path);
  return answer_null();
}

Answer log_append(Call& c) {
  auto text = c.text("text");
  if (!c.ok()) return c.refusal();
  process_log().append(text);
  return answer_null();
}

}  // namespace

std::vector<CommandRow> log_commands() {
  return {
      {"log_start", Runs::Sync, log_start},
      {"log_append", Runs::Sync, log_append},
  };
}

}  // namespace desktop
