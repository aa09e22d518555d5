#include "brisol/opener/associations.h"

#include <gio/gio.h>

#include <memory>

namespace brisol {
namespace {

struct GFree {
  void operator()(void* p) const { g_free(p); }
};
struct GObjectUnref {
  void operator()(void* p) const { g_object_unref(p); }
};

bool is_extension(std::string_view extension) {
  if (extension.size() < 2 || extension[0] != '.') return false;
  return extension.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

plim::Result<std::string> assoc_query(AssocKind kind, std::string_view extension) {
  if (!is_extension(extension)) return std::string();
  const std::string name = "file" + std::string(extension);
  gboolean uncertain = FALSE;
  const std::unique_ptr<char, GFree> type(g_content_type_guess(name.c_str(), nullptr, 0, &uncertain));
  // A name that matches no pattern guesses the unknown type, whose handler
  // opens anything; that is not a program registered for the extension.
  if (!type || g_content_type_is_unknown(type.get())) return std::string();
  const std::unique_ptr<GAppInfo, GObjectUnref> app(g_app_info_get_default_for_type(type.get(), FALSE));
  if (!app) return std::string();
  if (kind == AssocKind::FriendlyAppName) {
    const char* shown = g_app_info_get_display_name(app.get());
    return std::string(shown != nullptr ? shown : "");
  }
  const char* program = g_app_info_get_executable(app.get());
  if (program == nullptr || program[0] == '\0') return std::string();
  if (program[0] != '/') {
    if (const std::unique_ptr<char, GFree> found(g_find_program_in_path(program)); found) {
      return std::string(found.get());
    }
  }
  return std::string(program);
}

plim::Result<OpensWith> registry_what_opens(std::string_view extension) {
  auto name = assoc_query(AssocKind::FriendlyAppName, extension);
  if (!name) return plim::failure(std::move(name.error()));
  auto executable = assoc_query(AssocKind::Executable, extension);
  if (!executable) return plim::failure(std::move(executable.error()));
  return OpensWith{std::move(*name), std::move(*executable)};
}

void associations_changed() {}

}  // namespace brisol
