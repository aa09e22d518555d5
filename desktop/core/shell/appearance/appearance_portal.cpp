#include "desktop/core/shell/appearance/appearance_portal.h"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace desktop::shell {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance = "org.freedesktop.appearance";
constexpr const char* color_scheme = "color-scheme";

// Whether a session bus is there to be asked. GIO would otherwise start one
// through dbus-launch just for this question, and leave it running.
bool session_bus_named() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  struct stat status {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

bool cancelled(const GError* error) { return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

// The setting's value: a u, which Read wraps in one more variant than
// ReadOne and the signal do. A few layers at most, and nothing else counts.
std::optional<std::uint32_t> scheme_of(GVariant* value) {
  GVariant* held = g_variant_ref(value);
  for (int layer = 0; layer < 4 && g_variant_is_of_type(held, G_VARIANT_TYPE_VARIANT); ++layer) {
    GVariant* inner = g_variant_get_variant(held);
    g_variant_unref(held);
    held = inner;
  }
  std::optional<std::uint32_t> scheme;
  if (g_variant_is_of_type(held, G_VARIANT_TYPE_UINT32)) scheme = g_variant_get_uint32(held);
  g_variant_unref(held);
  return scheme;
}

}  // namespace

AppearancePortal::AppearancePortal(Heard heard) : heard_(std::move(heard)) {
  if (!session_bus_named()) return;
  cancellable_ = g_cancellable_new();
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_, &AppearancePortal::connected, this);
}

AppearancePortal::~AppearancePortal() {
  // Answers still on their way come back cancelled and touch nothing here.
  if (cancellable_ != nullptr) {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
  }
  if (connection_ != nullptr) {
    if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(connection_, subscription_);
    g_object_unref(connection_);
  }
}

void AppearancePortal::connected(GObject*, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_finish(result, &error);
  if (connection == nullptr) {
    g_error_free(error);  // no bus: the toolkit's answer stands
    return;
  }
  auto* portal = static_cast<AppearancePortal*>(self);
  portal->connection_ = connection;
  // Listen first, so that a change between the reading and the listening
  // is not lost.
  portal->subscription_ = g_dbus_connection_signal_subscribe(
      connection, portal_name, settings_interface, "SettingChanged", portal_path, appearance,
      G_DBUS_SIGNAL_FLAGS_NONE, &AppearancePortal::setting_changed, portal, nullptr);
  portal->read("ReadOne", &AppearancePortal::read_one_answered);
}

void AppearancePortal::read(const char* method, GAsyncReadyCallback answered) {
  g_dbus_connection_call(connection_, portal_name, portal_path, settings_interface, method,
                         g_variant_new("(ss)", appearance, color_scheme), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_, answered, this);
}

void AppearancePortal::read_one_answered(GObject* source, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply == nullptr) {
    const bool gone = cancelled(error);
    const bool no_portal = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
    g_error_free(error);
    // Portals before version 2 know only Read.
    if (!gone && !no_portal)
      static_cast<AppearancePortal*>(self)->read("Read", &AppearancePortal::read_answered);
    return;
  }
  static_cast<AppearancePortal*>(self)->tell(reply);
  g_variant_unref(reply);
}

void AppearancePortal::read_answered(GObject* source, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply == nullptr) {
    g_error_free(error);  // no such setting: the toolkit's answer stands
    return;
  }
  static_cast<AppearancePortal*>(self)->tell(reply);
  g_variant_unref(reply);
}

void AppearancePortal::tell(GVariant* reply) {
  GVariant* value = g_variant_get_child_value(reply, 0);
  const auto scheme = scheme_of(value);
  g_variant_unref(value);
  if (scheme) heard_(*scheme);
}

void AppearancePortal::setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                       const gchar*, GVariant* parameters, gpointer self) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* space = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
  if (g_strcmp0(space, appearance) == 0 && g_strcmp0(key, color_scheme) == 0) {
    const auto scheme = scheme_of(value);
    if (scheme) static_cast<AppearancePortal*>(self)->heard_(*scheme);
  }
  g_variant_unref(value);
}

}  // namespace desktop::shell
