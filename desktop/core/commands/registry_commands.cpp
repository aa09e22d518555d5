// The registry commands: text values of the per-user registry store, the
// program that opens an extension, and the notice that associations changed.
// They run on the main thread, one at a time; the store takes its own lock
// against other windows' processes.
#include "brisol/opener/associations.h"
#include "brisol/registry/registry_store.h"
#include "desktop/core/commands/command_modules.h"

namespace desktop {
namespace {

nlohmann::ordered_json as_json(const std::string& text) { return text; }
nlohmann::ordered_json as_json(bool done) { return done; }

Answer registry_get(Call& c) {
  auto key = c.text("key");
  auto name = c.text("name");
  if (!c.ok()) return c.refusal();
  return answer_from(brisol::registry_read(brisol::user_registry_store(), key, name),
                     [](const std::string& text) { return as_json(text); });
}

Answer registry_set(Call& c) {
  auto key = c.text("key");
  auto name = c.text("name");
  auto value = c.text("value");
  if (!c.ok()) return c.refusal();
  return answer_from(brisol::registry_write(brisol::user_registry_store(), key, name, value),
                     [](bool wrote) { return as_json(wrote); });
}

Answer registry_delete(Call& c) {
  auto key = c.text("key");
  auto name = c.text("name");
  if (!c.ok()) return c.refusal();
  return answer_from(brisol::registry_remove(brisol::user_registry_store(), key, name),
                     [](bool removed) { return as_json(removed); });
}

Answer registry_opens(Call& c) {
  auto extension = c.text("extension");
  if (!c.ok()) return c.refusal();
  return answer_from(brisol::registry_what_opens(extension), [](const brisol::OpensWith& opens) {
    return nlohmann::ordered_json{{"name", opens.name}, {"executable", opens.executable}};
  });
}

Answer registry_notify(Call& c) {
  if (!c.ok()) return c.refusal();
  brisol::associations_changed();
  return answer_null();
}

}  // namespace

std::vector<CommandRow> registry_commands() {
  return {
      {"registry_get", Runs::Sync, registry_get},
      {"registry_set", Runs::Sync, registry_set},
      {"registry_delete", Runs::Sync, registry_delete},
      {"registry_opens", Runs::Sync, registry_opens},
      {"registry_notify", Runs::Sync, registry_notify},
  };
}

}  // namespace desktop
