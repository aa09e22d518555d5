// dialog_open and dialog_save: the system's open and save boxes for the
// calling window. The work waits on the blocking pool while the box runs on
// the main thread.
#include "desktop/core/commands/command_modules.h"
#include "desktop/core/state/app.h"
#include "desktop/core/windows/file_dialog.h"
#include "desktop/core/windows/shell.h"

namespace desktop {
namespace {

constexpr const char* no_shell = "dialog: there is no window to show a box for";

Answer dialog_open(Call& c) {
  const std::string window = c.window();
  DialogRequest request;
  request.folder = c.boolean("folder");
  request.either = c.boolean("either");
  request.multiple = c.boolean("multiple");
  request.start = c.text("start");
  request.kind = c.text("kind");
  request.extensions = c.texts("extensions");
  if (!c.ok()) return c.refusal();
  if (c.app().shell == nullptr) return answer_failure(no_shell);
  auto chosen = file_dialog(*c.app().shell, request, window);
  if (!chosen) return answer_failure(std::move(chosen.error()));
  return answer_json(*chosen);
}

Answer dialog_save(Call& c) {
  const std::string window = c.window();
  DialogRequest request;
  request.start = c.text("start");
  request.name = c.text("name");
  request.kind = c.text("kind");
  request.extensions = c.texts("extensions");
  request.save = true;
  if (!c.ok()) return c.refusal();
  if (c.app().shell == nullptr) return answer_failure(no_shell);
  auto chosen = file_dialog(*c.app().shell, request, window);
  if (!chosen) return answer_failure(std::move(chosen.error()));
  return answer_json(chosen->empty() ? std::string() : chosen->front());
}

}  // namespace

std::vector<CommandRow> dialog_commands() {
  return {
      {"dialog_open", Runs::Async, dialog_open},
      {"dialog_save", Runs::Async, dialog_save},
  };
}

}  // namespace desktop
