#include "brisol/picture/rsvg_api.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace brisol {
namespace {

struct Loaded {
  RsvgApi api{};
  std::string failure;
};

Loaded load() {
  Loaded loaded;
  void* library = nullptr;
  for (const char* name : {"librsvg-2.so.2", "librsvg-2.so"}) {
    library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) break;
  }
  if (library == nullptr) {
    const char* why = ::dlerror();
    loaded.failure = std::string("the drawing library could not be loaded: ") + (why ? why : "librsvg-2.so.2");
    return loaded;
  }
  // The library's own dependencies (cairo, GLib) answer through its handle.
  RsvgApi& a = loaded.api;
#define VAMU_RSVG_FIND(name)                                                      \
  a.name = reinterpret_cast<decltype(a.name)>(::dlsym(library, #name));           \
  if (a.name == nullptr && loaded.failure.empty()) {                              \
    loaded.failure = "the drawing library could not be loaded: it has no " #name; \
  }
  VAMU_RSVG_FUNCTIONS(VAMU_RSVG_FIND)
#undef VAMU_RSVG_FIND
  return loaded;
}

}  // namespace

plim::Result<const RsvgApi*> rsvg_library() {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] { loaded = load(); });
  if (!loaded.failure.empty()) return plim::failure(loaded.failure);
  return &loaded.api;
}

}  // namespace brisol
