#pragma once
// A shared library opened at first use and its functions found, for the
// tables of the libraries the core loads only when it needs them
// (vips_api.h, rsvg_api.h). What is opened stays open for the life of the
// process, like the libraries' own threads and caches.

#include <dlfcn.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "plim/result.h"

namespace brisol {

// The first of `names` that opens; else "{what} could not be loaded: " and
// the loader's text.
plim::Result<void*> open_library(std::initializer_list<const char*> names, std::string_view what);

// Fills `slot` with the function `name`; the failure names what lacks it.
template <class Function>
plim::Result<void> find_function(void* library, const char* name, Function& slot, std::string_view what) {
  slot = reinterpret_cast<Function>(::dlsym(library, name));
  if (slot == nullptr) return plim::failure(std::string(what) + " could not be loaded: it has no " + name);
  return {};
}

// A table of a library's functions once loaded, or why it is not.
template <class Api>
struct LoadedTable {
  Api api{};
  std::string failure;

  plim::Result<const Api*> answer() const {
    if (!failure.empty()) return plim::failure(failure);
    return &api;
  }
};

// Opens the library and lets `find_all` fill the table's slots (it answers
// the first failure of find_function, or nothing).
template <class Api, class FindAll>
LoadedTable<Api> load_table(std::initializer_list<const char*> names, std::string_view what,
                            FindAll find_all) {
  LoadedTable<Api> loaded;
  auto library = open_library(names, what);
  if (!library) {
    loaded.failure = library.error();
    return loaded;
  }
  loaded.failure = find_all(*library, loaded.api);
  return loaded;
}

// One slot of an X-macro table, inside `find_all` (with `library`, `api`,
// `what` and `failure` in scope).
#define VAMU_FIND_SLOT(name)                                                          \
  if (failure.empty()) {                                                              \
    if (auto found = ::brisol::find_function(library, #name, api.name, what); !found) \
      failure = found.error();                                                        \
  }

}  // namespace brisol
