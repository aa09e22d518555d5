#include "desktop/core/windows/page_pictures.h"

#include <fmt/format.h>

#include "plim/json_text.h"

namespace desktop {
namespace {

plim::Result<std::vector<std::string>> paths_of(const nlohmann::json& args, const char* field) {
  std::vector<std::string> paths;
  if (!args.contains(field)) return paths;
  const nlohmann::json& list = args[field];
  if (!list.is_array())
    return plim::failure(fmt::format("shell: page.pictures takes {}, a list of paths", field));
  for (const nlohmann::json& path : list) {
    if (!path.is_string() || path.get_ref<const std::string&>().empty()) {
      return plim::failure(fmt::format("shell: page.pictures takes {}, a list of paths", field));
    }
    paths.push_back(path.get<std::string>());
  }
  return paths;
}

}  // namespace

plim::Result<void> note_page_pictures(PagePictures& pictures, const nlohmann::json& args) {
  if (!args.is_object()) return plim::failure("shell: page.pictures takes {handed, drawn}, lists of paths");
  auto handed = paths_of(args, "handed");
  if (!handed) return plim::failure(std::move(handed.error()));
  auto drawn = paths_of(args, "drawn");
  if (!drawn) return plim::failure(std::move(drawn.error()));
  if (pictures.handed.size() + handed->size() > page_pictures_at_most) {
    return plim::failure(fmt::format("shell: a page hands at most {} pictures to the engine at once, not {}",
                                     page_pictures_at_most, pictures.handed.size() + handed->size()));
  }
  for (const std::string& path : *handed) pictures.handed[path] += 1;
  for (const std::string& path : *drawn) {
    pictures.suspected.erase(path);
    const auto found = pictures.handed.find(path);
    if (found == pictures.handed.end()) continue;
    if (--found->second <= 0) pictures.handed.erase(found);
  }
  return {};
}

PictureEnding pictures_at_ending(PagePictures& pictures) {
  PictureEnding ending;
  const bool alone = pictures.handed.size() == 1;
  for (const auto& [path, count] : pictures.handed) {
    if (pictures.refused.contains(path)) continue;
    if (alone || pictures.suspected.contains(path)) {
      pictures.suspected.erase(path);
      pictures.refused.insert(path);
      ending.refused.push_back(path);
    } else {
      pictures.suspected.insert(path);
      ending.suspected.push_back(path);
    }
  }
  pictures.handed.clear();
  return ending;
}

bool suspect_restart_allowed(PagePictures& pictures, std::chrono::steady_clock::time_point now) {
  while (!pictures.restarts.empty() && now - pictures.restarts.front() >= suspect_restarts_within) {
    pictures.restarts.pop_front();
  }
  if (pictures.restarts.size() >= suspect_restarts_at_most) return false;
  pictures.restarts.push_back(now);
  return true;
}

std::string page_suspects_json(const PagePictures& pictures) {
  nlohmann::json answer = {{"refused", nlohmann::json::array()}, {"suspected", nlohmann::json::array()}};
  for (const std::string& path : pictures.refused) answer["refused"].push_back(path);
  for (const std::string& path : pictures.suspected) answer["suspected"].push_back(path);
  return plim::json_dump(answer);
}

}  // namespace desktop
