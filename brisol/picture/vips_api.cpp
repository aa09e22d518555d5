#include "brisol/picture/vips_api.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace brisol {
namespace {

struct Loaded {
  VipsApi api{};
  std::string failure;
};

void silent(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

Loaded load() {
  Loaded loaded;
  void* library = nullptr;
  for (const char* name : {"libvips.so.42", "libvips.so"}) {
    library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) break;
  }
  if (library == nullptr) {
    const char* why = ::dlerror();
    loaded.failure = std::string("the picture library could not be loaded: ") + (why ? why : "libvips.so.42");
    return loaded;
  }
  // Kept loaded for the rest of the process, like the library's own threads.
  VipsApi& a = loaded.api;
#define VAMU_VIPS_FIND(name)                                                      \
  a.name = reinterpret_cast<decltype(a.name)>(::dlsym(library, #name));           \
  if (a.name == nullptr && loaded.failure.empty()) {                              \
    loaded.failure = "the picture library could not be loaded: it has no " #name; \
  }
  VAMU_VIPS_FUNCTIONS(VAMU_VIPS_FIND)
#undef VAMU_VIPS_FIND
  if (!loaded.failure.empty()) return loaded;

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
  if (!loaded.failure.empty()) return plim::failure(loaded.failure);
  return &loaded.api;
}

}  // namespace brisol
