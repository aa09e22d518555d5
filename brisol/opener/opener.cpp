#include "brisol/opener/opener.h"

#include <fmt/format.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "brisol/opener/gio_failure.h"
#include "plim/os_error.h"

namespace brisol {
namespace {

struct GFree {
  void operator()(void* p) const { g_free(p); }
};
struct GObjectUnref {
  void operator()(void* p) const { g_object_unref(p); }
};

class SessionDesktop final : public DesktopOpener {
 public:
  plim::Result<void> show_item(const std::string& uri) override {
    GError* error = nullptr;
    const std::unique_ptr<GDBusConnection, GObjectUnref> bus(
        g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus) return plim::failure(gio_failure_text(error));
    const char* uris[] = {uri.c_str(), nullptr};
    // The file manager may be started for the call; a file manager that
    // never answers must not hold the pool thread for ever.
    constexpr int answer_within_ms = 15000;
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, answer_within_ms, nullptr, &error);
    if (reply == nullptr) return plim::failure(gio_failure_text(error));
    g_variant_unref(reply);
    return {};
  }

  plim::Result<void> launch_default(const std::string& uri) override {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
      return plim::failure(gio_failure_text(error));
    }
    return {};
  }
};

// RFC 3986: a scheme is a letter, then letters, digits, "+", "-" or ".",
// then ":".
std::string_view scheme_of(std::string_view target) {
  const auto colon = target.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!is_letter(target[0])) return {};
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = target[i];
    if (!is_letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
  }
  return target.substr(0, colon);
}

plim::Result<std::string> file_uri(const std::string& path) {
  std::string absolute = path;
  if (!path.starts_with('/')) {
    const std::unique_ptr<char, GFree> here(g_get_current_dir());
    absolute = std::string(here.get()) + "/" + path;
  }
  GError* error = nullptr;
  const std::unique_ptr<char, GFree> uri(g_filename_to_uri(absolute.c_str(), nullptr, &error));
  if (!uri) return plim::failure(gio_failure_text(error));
  return std::string(uri.get());
}

}  // namespace

DesktopOpener& session_desktop() {
  static SessionDesktop desktop;
  return desktop;
}

plim::Result<void> process_open_work(std::string_view given, DesktopOpener& desktop) {
  const std::string target(given);
  const auto refuse = [&](const std::string& why) {
    return plim::failure(fmt::format("could not open {}: {}", target, why));
  };
  // A NUL would end the name early, so that another file opened.
  if (target.find('\0') != std::string::npos) return refuse(plim::os_error_text(EINVAL));

  struct stat seen {};
  if (::stat(target.c_str(), &seen) == 0) {
    auto uri = file_uri(target);
    if (!uri) return refuse(uri.error());
    if (S_ISDIR(seen.st_mode)) {
      // A file manager that cannot be reached is no failure while the
      // folder's own handler can still show it.
      if (desktop.show_item(*uri)) return {};
    }
    if (auto opened = desktop.launch_default(*uri); !opened) return refuse(opened.error());
    return {};
  }
  const int missing = errno;
  if (scheme_of(target).empty()) return refuse(plim::os_error_text(missing));
  // Any other address goes to its registered handler as it comes.
  if (auto opened = desktop.launch_default(target); !opened) return refuse(opened.error());
  return {};
}

}  // namespace brisol
