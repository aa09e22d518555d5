#include "brisol/picture/library_table.h"

namespace brisol {

plim::Result<void*> open_library(std::initializer_list<const char*> names, std::string_view what) {
  for (const char* name : names) {
    if (void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL)) return library;
  }
  const char* why = ::dlerror();
  return plim::failure(std::string(what) + " could not be loaded: " + (why ? why : *names.begin()));
}

}  // namespace brisol
