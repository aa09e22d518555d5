#include "brisol/picture/vips_api.h"

#include "brisol/picture/library_table.h"

#include <mutex>
#include <string>

namespace brisol {
namespace {

using Loaded = LoadedTable<VipsApi>;

void silent(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

Loaded load() {
  constexpr std::string_view what = "the picture library";
  Loaded loaded = load_table<VipsApi>({"libvips.so.42", "libvips.so"}, what, [&](void* library, VipsApi& api) {
    std::string failure;
    VAMU_VIPS_FUNCTIONS(VAMU_FIND_SLOT)
    return failure;
  });
  if (!loaded.failure.empty()) return loaded;
  const VipsApi& a = loaded.api;

  if (a.vips_init("vamu") != 0) {
    loaded.failure = "the picture library did not start";
    return loaded;
  }
  // No operation cache: it keys on file names and would answer a changed
  // file from memory. Two workers a decode: the page runs several at once.
  a.vips_cache_set_max(0);
  a.vips_cache_set_max_mem(0);
  a.vips_cache_set_max_files(0);
  a.vips_concurrency_set(2);
  a.vips_block_untrusted_set(TRUE);
  a.g_log_set_handler("VIPS",
                      static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                                  G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG),
                      silent, nullptr);
  return loaded;
}

}  // namespace

plim::Result<const VipsApi*> vips_library() {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] { loaded = load(); });
  return loaded.answer();
}

}  // namespace brisol
