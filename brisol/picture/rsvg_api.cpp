/*
 * Expands the header's function list into one lookup per slot and keeps the outcome in a static.
 */
#include "brisol/picture/rsvg_api.h"

#include <mutex>
#include <string>

#include "brisol/picture/library_table.h"

namespace brisol {

plim::Result<const RsvgApi*> rsvg_library() {
  static std::once_flag once;
  static LoadedTable<RsvgApi> loaded;
  // Concurrent first callers wait here until loaded is filled, so the return needs no lock.
  std::call_once(once, [] {
    constexpr std::string_view what = "the drawing library";
    // The library's own dependencies (cairo, GLib) answer through its handle.
    loaded = load_table<RsvgApi>({"librsvg-2.so.2", "librsvg-2.so"}, what, [&](void* library, RsvgApi& api) {
      std::string failure;
      VAMU_RSVG_FUNCTIONS(VAMU_FIND_SLOT)
      return failure;
    });
  });
  return loaded.answer();
}

}  // namespace brisol
