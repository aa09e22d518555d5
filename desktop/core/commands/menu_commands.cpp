// The menu commands and touch_block. No menu bar and no touch handling exist
// on this platform: the commands check their arguments and answer null, and
// no menu choice is ever waiting.
#include "desktop/core/commands/command_modules.h"

namespace desktop {
namespace {

Answer menu_text(Call& c) {
  c.text("id");
  c.text("text");
  return c.ok() ? answer_null() : c.refusal();
}

Answer menu_enable(Call& c) {
  c.text("menu");
  c.text("item");
  c.boolean("enabled");
  return c.ok() ? answer_null() : c.refusal();
}

Answer menu_answer(Call& c) {
  c.texts("items");
  return c.ok() ? answer_null() : c.refusal();
}

Answer menu_waiting(Call& c) { return c.ok() ? answer_json("") : c.refusal(); }

Answer touch_block(Call& c) {
  c.window();
  c.boolean("on");
  return c.ok() ? answer_null() : c.refusal();
}

}  // namespace

std::vector<CommandRow> menu_commands() {
  return {
      {"menu_text", Runs::Sync, menu_text},
      {"menu_enable", Runs::Sync, menu_enable},
      {"menu_answer", Runs::Sync, menu_answer},
      {"menu_waiting", Runs::Sync, menu_waiting},
      {"touch_block", Runs::Sync, touch_block},
  };
}

}  // namespace desktop
