#include "desktop/core/windows/page_place.h"

#include <fmt/format.h>

#include "plim/json_text.h"

namespace desktop {

plim::Result<void> keep_page_place(PagePlace& kept, const nlohmann::json& args) {
  if (!args.is_object() || !args.contains("place") || !args["place"].is_object()) {
    return plim::failure("shell: page.keep_place takes a place, an object");
  }
  std::string text = plim::json_dump(args["place"]);
  if (text.size() > page_place_at_most) {
    return plim::failure(fmt::format("shell: a page's place is at most {} bytes, not {}", page_place_at_most,
                                     text.size()));
  }
  kept.json = std::move(text);
  return {};
}

std::string kept_page_place(const PagePlace& kept) { return kept.json.value_or("null"); }

}  // namespace desktop
