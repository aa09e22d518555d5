// window_note, window_engine and window_new: what a window was made for, the
// web engine's version, and a new window in a copy of the program.
#include "desktop/core/commands/command_modules.h"
#include "desktop/core/state/app.h"
#include "desktop/core/windows/shell.h"
#include "desktop/core/windows/window_copy.h"
#include "desktop/core/windows/window_notes.h"

namespace desktop {

plim::Result<std::string> executable_path();

namespace {

Answer window_note(Call& c) {
  const std::string& window = c.window();
  if (!c.ok()) return c.refusal();
  return answer_json(take_window_note(window));
}

Answer window_engine(Call& c) {
  if (!c.ok()) return c.refusal();
  if (c.app().shell == nullptr) return answer_failure("window: there is no web view to ask");
  auto version = c.app().shell->engine_version();
  if (!version) return answer_failure(version.error());
  return answer_json(*version);
}

Answer window_new(Call& c) {
  auto note = c.text("note");
  if (!c.ok()) return c.refusal();
  auto program = executable_path();
  if (!program) return answer_failure(program.error());
  return answer_from(start_window_copy(*program, note));
}

}  // namespace

std::vector<CommandRow> window_commands() {
  return {
      {"window_new", Runs::Async, window_new},
      {"window_note", Runs::Sync, window_note},
      {"window_engine", Runs::Sync, window_engine},
  };
}

}  // namespace desktop
