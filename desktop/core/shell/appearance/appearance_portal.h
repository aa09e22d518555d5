#pragma once
// The desktop's own light or dark setting: the desktop portal's
// org.freedesktop.appearance color-scheme on the session bus (GNOME and KDE
// set it from their dark-style switch), read once and then followed through
// the portal's SettingChanged signal.
//
// Threads: made and dropped on the main thread; `heard` runs there, from
// the main loop, with each answer and each change (0 no preference, 1 dark,
// 2 light). No session bus, no portal, or a portal without the setting is
// silence: nothing is heard and nothing is logged.

#include <gio/gio.h>

#include <cstdint>
#include <functional>

namespace desktop::shell {

class AppearancePortal {
 public:
  using Heard = std::function<void(std::uint32_t color_scheme)>;
  explicit AppearancePortal(Heard heard);
  ~AppearancePortal();
  AppearancePortal(const AppearancePortal&) = delete;
  AppearancePortal& operator=(const AppearancePortal&) = delete;

 private:
  static void connected(GObject* source, GAsyncResult* result, gpointer self);
  static void read_one_answered(GObject* source, GAsyncResult* result, gpointer self);
  static void read_answered(GObject* source, GAsyncResult* result, gpointer self);
  static void setting_changed(GDBusConnection*, const gchar* sender, const gchar* path,
                              const gchar* interface, const gchar* signal, GVariant* parameters,
                              gpointer self);
  void read(const char* method, GAsyncReadyCallback answered);
  void tell(GVariant* value);

  Heard heard_;
  GCancellable* cancellable_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  guint subscription_ = 0;
};

}  // namespace desktop::shell
