// The window's theme: the toolkit's dark preference, which the web view
// follows for the page's prefers-color-scheme. The system's choice is the
// preference as it was when the shell started.
#include <gtk/gtk.h>

#include "desktop/core/shell/gtk_shell.h"
#include "desktop/core/shell/operation_arguments.h"
#include "desktop/core/shell/operations.h"

namespace desktop::shell {

bool dark_preference_now() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return false;
  gboolean dark = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark != FALSE;
}

namespace operations {

Answer window_set_theme(GtkShell& shell, const std::string&, ShellWindow&, const nlohmann::json& args) {
  auto theme = theme_argument(args);
  if (!theme) return answer_failure(std::move(theme.error()));
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return answer_failure("shell: the toolkit has no settings to set the theme in");
  const bool dark = prefers_dark(*theme, shell.dark_theme_at_start());
  if (dark != dark_preference_now()) {
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
  }
  return answer_null();
}

}  // namespace operations
}  // namespace desktop::shell
