// open_files, desktop_exit_hold: the files a window was opened with, and the
// texts to write at exit.
#include "desktop/core/commands/command_modules.h"
#include "desktop/core/state/app.h"

namespace desktop {
namespace {

Answer open_files(Call& c) {
  const std::string& window = c.window();
  if (!c.ok()) return c.refusal();
  return answer_json(take_open_files(c.app().open_files, window));
}

// `base`, when given, is the text the page started from: at exit only what
// changed since goes into the file.
Answer desktop_exit_hold(Call& c) {
  auto path = c.text("path");
  auto text = c.text("text");
  auto base = c.optional_text("base");
  if (!c.ok()) return c.refusal();
  exit_files_hold(c.app().exit_files, path, std::move(text), std::move(base));
  return answer_null();
}

}  // namespace

std::vector<CommandRow> held_file_commands() {
  return {
      {"open_files", Runs::Sync, open_files},
      {"desktop_exit_hold", Runs::Sync, desktop_exit_hold},
  };
}

}  // namespace desktop
