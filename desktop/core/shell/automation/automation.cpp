#include "desktop/core/shell/automation/automation.h"

#include "desktop/core/shell/module/gtk_shell.h"
#include "desktop/core/start/inspector_environment.h"

namespace desktop::shell {
namespace {

// The session asks for a view as soon as it starts, which may be before the
// window turn let this copy make its window: wait for it, a while.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto& shell = *static_cast<GtkShell*>(data);
  const gint64 until = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
  while (shell.any_view() == nullptr && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, TRUE);
  return shell.any_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& shell = *static_cast<GtkShell*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, shell.config().product_name.c_str());
  webkit_application_info_set_version(info, 0, 1, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

bool allow_automation(GtkShell& shell) {
  if (!automation_switch_on()) return false;
  webkit_web_context_set_automation_allowed(shell.context(), TRUE);
  g_signal_connect(shell.context(), "automation-started", G_CALLBACK(on_automation_started), &shell);
  return true;
}

}  // namespace desktop::shell
