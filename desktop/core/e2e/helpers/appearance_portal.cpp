// A stand-in desktop portal for the end-to-end tests: owns the portal's
// name on the session bus and answers its appearance setting, color-scheme,
// with the first value given; each SIGUSR1 moves on to the next value and
// announces it with SettingChanged. Once the name is its own it writes
// "PID ADDRESS" to the status file. With --read-only it has only the older
// portals' Read, without ReadOne.
//   vamu_appearance_portal STATUS_FILE [--read-only] VALUE...
#include <gio/gio.h>
#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* path = "/org/freedesktop/portal/desktop";
constexpr const char* interface_name = "org.freedesktop.portal.Settings";

// GDBus checks each incoming call against this description before it reaches `call`: a method not
// listed here, or arguments of other types, get an error reply from the library. ReadOne stays
// listed even with --read-only, so `call` has to refuse it itself.
const char* introspection = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)";

struct Portal {
  std::string status_file;
  bool read_only = false;
  std::vector<guint32> values;
  // Index of the current value. It stays below values.size(): main refuses an empty list, and
  // next_value stops at the last entry.
  std::size_t at = 0;
  GDBusConnection* connection = nullptr;
};
Portal portal;

void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  const gchar* space = nullptr;
  const gchar* key = nullptr;
  // The & in the format borrows the strings from `parameters` instead of copying them, so they
  // must not be freed.
  g_variant_get(parameters, "(&s&s)", &space, &key);
  const bool known =
      g_strcmp0(space, "org.freedesktop.appearance") == 0 && g_strcmp0(key, "color-scheme") == 0;
  // This comes before the check of the key, so with --read-only ReadOne is an unknown method
  // whatever setting is asked for.
  if (g_strcmp0(method, "ReadOne") == 0 && portal.read_only) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                               "no ReadOne here");
    return;
  }
  if (!known) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                               "Requested setting not found");
    return;
  }
  // The new variant is floating and the containers below take it over, so nothing is unreferenced
  // here. For the value 1, ReadOne answers (<uint32 1>) and Read answers (<<uint32 1>>).
  GVariant* value = g_variant_new_uint32(portal.values[portal.at]);
  // Read answers the value wrapped in one more variant than ReadOne.
  if (g_strcmp0(method, "Read") == 0) value = g_variant_new_variant(value);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
}

// The description has a single property, version, so the name needs no check. ReadOne belongs to
// version 2 of the interface, hence 1 when it is refused.
GVariant* property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
                   gpointer) {
  return g_variant_new_uint32(portal.read_only ? 1 : 2);
}

gboolean next_value(gpointer) {
  // The last value stays. With the values 1 2, the first SIGUSR1 announces 2, and so does each
  // later one.
  if (portal.at + 1 < portal.values.size()) ++portal.at;
  g_dbus_connection_emit_signal(portal.connection, nullptr, path, interface_name, "SettingChanged",
                                g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                              g_variant_new_uint32(portal.values[portal.at])),
                                nullptr);
  // Emitting only queues the signal; this waits until it has been written to the bus.
  g_dbus_connection_flush_sync(portal.connection, nullptr, nullptr);
  return G_SOURCE_CONTINUE;
}

void acquired(GDBusConnection*, const gchar*, gpointer) {
  // Written under another name and then renamed, so a test waiting for the status file never reads
  // half a line.
  const std::string partial = portal.status_file + ".partial";
  if (std::FILE* out = std::fopen(partial.c_str(), "w")) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::fprintf(out, "%d %s\n", static_cast<int>(::getpid()), address == nullptr ? "" : address);
    std::fclose(out);
    std::rename(partial.c_str(), portal.status_file.c_str());
  }
}

// GDBus also calls this when the name already has another owner; the program then ends without a
// status file.
void lost(GDBusConnection*, const gchar*, gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); }

gboolean quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  portal.status_file = argv[1];
  for (int i = 2; i < argc; ++i) {
    if (std::string(argv[i]) == "--read-only") {
      portal.read_only = true;
    } else {
      portal.values.push_back(static_cast<guint32>(std::strtoul(argv[i], nullptr, 10)));
    }
  }
  // Catches a command line with --read-only but no value, which the count of arguments lets
  // through.
  if (portal.values.empty()) return 2;
  GError* error = nullptr;
  portal.connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (portal.connection == nullptr) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
  const GDBusInterfaceVTable table{call, property, nullptr, {}};
  // The object is registered before the name is requested, so a client that sees the name appear
  // finds the object answering.
  g_dbus_connection_register_object(portal.connection, path, node->interfaces[0], &table, nullptr, nullptr,
                                    nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name_on_connection(portal.connection, "org.freedesktop.portal.Desktop",
                               G_BUS_NAME_OWNER_FLAGS_NONE, acquired, lost, loop, nullptr);
  // GLib runs these handlers from the main loop, not in signal context, so they may use GDBus.
  // They are in place before the loop can run `acquired`, so a test may signal as soon as it reads
  // the process id; without a handler SIGUSR1 would end the process.
  g_unix_signal_add(SIGUSR1, next_value, nullptr);
  g_unix_signal_add(SIGTERM, quit, loop);
  g_main_loop_run(loop);
  return 0;
}
