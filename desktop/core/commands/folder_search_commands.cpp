// find_folders: the pager's search for the folders that hold the page's
// pictures, one bounded page of the walk per call, on the blocking pool.
#include <nlohmann/json.hpp>

#include "desktop/core/commands/command_modules.h"
#include "tarvo/listing/folder_search.h"

namespace desktop {
namespace {

nlohmann::ordered_json found_folders_json(const tarvo::FoundFolders& found) {
  nlohmann::ordered_json folders = nlohmann::ordered_json::array();
  for (const tarvo::FoundFolder& f : found.folders) folders.push_back({{"path", f.path}, {"files", f.files}});
  return {{"folders", std::move(folders)},
          {"stopped", found.stopped},
          {"done", found.done},
          {"examined", found.examined},
          {"refused", found.refused}};
}

Answer find_folders_work(const std::string& from, bool forward, const std::vector<std::string>& extensions,
                         std::uint32_t want, std::uint32_t examine) {
  tarvo::SearchContext context;
  context.extensions = tarvo::extension_set(extensions);
  const auto direction = forward ? tarvo::Direction::Forward : tarvo::Direction::Backward;
  return answer_json(found_folders_json(tarvo::folder_search(from, direction, context, want, examine)));
}

Answer find_folders(Call& c) {
  auto from = c.text("from");
  auto forward = c.boolean("forward");
  auto extensions = c.texts("extensions");
  auto want = c.unsigned32("want");
  auto examine = c.unsigned32("examine");
  if (!c.ok()) return c.refusal();
  return find_folders_work(from, forward, extensions, want, examine);
}

}  // namespace

std::vector<CommandRow> folder_search_commands() {
  return {
      {"find_folders", Runs::Async, find_folders},
  };
}

}  // namespace desktop
