#pragma once
// Where a window's page stands (its folder, picture and page of the contact
// sheet, as the page describes it), kept by the window module while the
// window lives. The page hands it down whenever it changes; a page that
// starts again after its web process ended asks for it and comes back
// there. The core never reads inside it: it keeps a small JSON object and
// gives it back unchanged.
//
// Display-free; the window module keeps one a window, on the main thread.

#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "plim/result.h"

namespace desktop {

// A place is a few paths; anything larger is not one.
inline constexpr std::size_t page_place_at_most = 16 * 1024;

struct PagePlace {
  std::optional<std::string> json;  // none until the page hands one down
};

// Keeps the "place" of the page's arguments; a place that is no JSON object,
// or larger than page_place_at_most, is refused and the kept one stays.
plim::Result<void> keep_page_place(PagePlace& kept, const nlohmann::json& args);

// The kept place as JSON text, or "null".
std::string kept_page_place(const PagePlace& kept);

}  // namespace desktop
