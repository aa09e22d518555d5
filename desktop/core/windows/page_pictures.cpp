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

void note_drawn(DrawnPictures& drawn, const std::string& path) {
  if (!drawn.paths.insert(path).second) return;
  drawn.order.push_back(path);
  if (drawn.order.size() <= page_pictures_drawn_kept) return;
  drawn.paths.erase(drawn.order.front());
  drawn.order.pop_front();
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
    note_drawn(pictures.drawn, path);
    if (--found->second <= 0) pictures.handed.erase(found);
  }
  return {};
}

PictureEnding pictures_at_ending(PagePictures& pictures, EndingPace pace) {
  PictureEnding ending;
  const bool alone = pictures.handed.size() == 1;
  for (const auto& [path, count] : pictures.handed) {
    if (pictures.refused.contains(path)) continue;
    const bool new_in_a_storm = pace == EndingPace::Close && !pictures.drawn.paths.contains(path);
    if (alone || pictures.suspected.contains(path) || new_in_a_storm) {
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

std::string page_suspects_json(const PagePictures& pictures) {
  nlohmann::json answer = {{"refused", nlohmann::json::array()}, {"suspected", nlohmann::json::array()}};
  for (const std::string& path : pictures.refused) answer["refused"].push_back(path);
  for (const std::string& path : pictures.suspected) answer["suspected"].push_back(path);
  return plim::json_dump(answer);
}

}  // namespace desktop
