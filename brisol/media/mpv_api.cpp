#include "brisol/media/mpv_api.h"

#include <dlfcn.h>

#include <mutex>

#include "brisol/allocator.h"

namespace brisol {
namespace {

struct Loaded {
  MpvApi api{};
  void (*library_terminate_destroy)(mpv_handle* handle) = nullptr;
  std::string failure;
};

Loaded load();

const Loaded& the_library() {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] { loaded = load(); });
  return loaded;
}

// A handle's decoder threads each allocate in an arena of their own, and
// their frames are megabytes each: once the handle is gone, what the arenas
// keep free goes back to the system.
void terminate_destroy_and_trim(mpv_handle* handle) {
  the_library().library_terminate_destroy(handle);
  allocator_trim();
}

template <class Function>
bool find(void* library, const char* name, Function*& slot, std::string& missing) {
  slot = reinterpret_cast<Function*>(::dlsym(library, name));
  if (slot == nullptr && missing.empty()) missing = name;
  return slot != nullptr;
}

Loaded load() {
  Loaded loaded;
  void* library = nullptr;
  for (const char* name : {"libmpv.so.2", "libmpv.so"}) {
    library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) break;
  }
  if (library == nullptr) {
    const char* why = ::dlerror();
    loaded.failure = std::string("the media library could not be loaded: ") + (why ? why : "libmpv.so.2");
    return loaded;
  }
  // Kept loaded for the rest of the process: handles outlive any one caller.
  MpvApi& a = loaded.api;
  std::string missing;
  find(library, "mpv_create", a.create, missing);
  find(library, "mpv_set_option_string", a.set_option_string, missing);
  find(library, "mpv_initialize", a.initialize, missing);
  find(library, "mpv_command", a.command, missing);
  find(library, "mpv_command_ret", a.command_ret, missing);
  find(library, "mpv_wait_event", a.wait_event, missing);
  find(library, "mpv_get_property_string", a.get_property_string, missing);
  find(library, "mpv_free", a.free, missing);
  find(library, "mpv_free_node_contents", a.free_node_contents, missing);
  find(library, "mpv_error_string", a.error_string, missing);
  find(library, "mpv_client_api_version", a.client_api_version, missing);
  find(library, "mpv_terminate_destroy", loaded.library_terminate_destroy, missing);
  a.terminate_destroy = terminate_destroy_and_trim;
  if (!missing.empty()) loaded.failure = "the media library could not be loaded: it has no " + missing;
  return loaded;
}

}  // namespace

plim::Result<const MpvApi*> real_mpv() {
  const Loaded& loaded = the_library();
  if (!loaded.failure.empty()) return plim::failure(loaded.failure);
  return &loaded.api;
}

}  // namespace brisol
