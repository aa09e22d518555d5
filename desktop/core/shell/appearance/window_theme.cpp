#include "desktop/core/shell/appearance/window_theme.h"

#include <gtk/gtk.h>

#include "desktop/core/shell/module/gtk_shell.h"
#include "desktop/core/shell/window/operation_arguments.h"
#include "desktop/core/shell/window/operations.h"

namespace desktop::shell {
namespace {

constexpr const char* theme_variable = "GTK_THEME";

}  // namespace

WindowTheme::WindowTheme() {
  const char* variable = g_getenv(theme_variable);
  if (variable != nullptr && *variable != '\0') given_.variable = variable;
  if (GtkSettings* settings = gtk_settings_get_default()) {
    gchar* name = nullptr;
    g_object_get(settings, "gtk-theme-name", &name, nullptr);
    if (name != nullptr) given_.name = name;
    g_free(name);
  }
  told_ = toolkit_theme(given_, Look::Given);
  portal_ = std::make_unique<AppearancePortal>([this](std::uint32_t scheme) { heard(scheme); });
}

void WindowTheme::choose(Theme theme) {
  chosen_ = theme;
  apply();
}

void WindowTheme::heard(std::uint32_t color_scheme) {
  color_scheme_ = color_scheme;
  apply();
}

void WindowTheme::apply() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  const ToolkitTheme wanted = toolkit_theme(given_, look_for(chosen_, color_scheme_));
  if (wanted == told_) return;
  // GTK_THEME outranks the settings for the toolkit and the web view alike
  // and both read it again when a theme setting changes, so it is set
  // first. It is only ever replaced, never added or removed, which leaves
  // the environment's list where other threads may be reading it.
  const bool variable_changed = wanted.variable && wanted.variable != told_.variable;
  if (variable_changed) g_setenv(theme_variable, wanted.variable->c_str(), TRUE);
  bool settings_changed = false;
  if (wanted.name != told_.name) {
    if (wanted.name) {
      g_object_set(settings, "gtk-theme-name", wanted.name->c_str(), nullptr);
    } else {
      gtk_settings_reset_property(settings, "gtk-theme-name");
    }
    settings_changed = true;
  }
  if (wanted.prefer_dark != told_.prefer_dark) {
    if (wanted.prefer_dark) {
      g_object_set(settings, "gtk-application-prefer-dark-theme", *wanted.prefer_dark ? TRUE : FALSE,
                   nullptr);
    } else {
      gtk_settings_reset_property(settings, "gtk-application-prefer-dark-theme");
    }
    settings_changed = true;
  }
  // A new GTK_THEME alone goes unread until a theme setting says it changed.
  if (variable_changed && !settings_changed) g_object_notify(G_OBJECT(settings), "gtk-theme-name");
  told_ = wanted;
}

namespace operations {

Answer window_set_theme(GtkShell& shell, const std::string&, ShellWindow&, const nlohmann::json& args) {
  auto theme = theme_argument(args);
  if (!theme) return answer_failure(std::move(theme.error()));
  if (gtk_settings_get_default() == nullptr)
    return answer_failure("shell: the toolkit has no settings to set the theme in");
  shell.theme().choose(*theme);
  return answer_null();
}

}  // namespace operations
}  // namespace desktop::shell
