#include "desktop/core/shell/window/shell_window.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "desktop/core/shell/video/video_surface.h"
#include "desktop/core/shell/web/bridge_host.h"
#include "desktop/core/shell/web/exposed_repaint.h"
#include "desktop/core/shell/web/page_bridge/bridge_protocol.h"
#include "desktop/core/shell/web/web_process_ends.h"
#include "desktop/core/shell/window/outside_close.h"
#include "desktop/core/shell/window/window_events.h"
#include "desktop/core/start/life_events.h"
#include "desktop/core/start/window_life.h"
#include "desktop/core/state/app.h"

namespace desktop::shell {
namespace {

struct WindowHooks {
  GtkShell* shell;
  std::string label;
};

bool debug_switch_on() {
  const char* value = std::getenv("VAMU_DEVTOOLS");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// The view stays on the program's own page: no navigation elsewhere (a
// dropped file, a link), no new windows.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (!is_own_page(webkit_uri_request_get_uri(request))) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer) {
  guarded("page load", [] { page_began(); });
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The web view's own close (the page's window.close(), a driver's) is the
// close button's close.
void on_close(WebKitWebView*, gpointer data) {
  auto* hooks = static_cast<WindowHooks*>(data);
  guarded("close", [&] { close_window_from_outside(*hooks->shell, hooks->label); });
}

// The frame's close button or the window manager.
gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* hooks = static_cast<WindowHooks*>(data);
  bool now = true;
  guarded("close requested", [&] { now = close_from_outside(*hooks->shell, hooks->label, widget); });
  return now ? FALSE : TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* hooks = static_cast<WindowHooks*>(data);
  guarded("destroyed", [&] {
    window_event_handler(hooks->shell->app(), hooks->label, WindowEvent::Destroyed);
    hooks->shell->window_destroyed(hooks->label);
  });
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* hooks = static_cast<WindowHooks*>(data);
  guarded("web process", [&] { web_process_ended(*hooks->shell, hooks->label, reason); });
}

}  // namespace

// A close lets go of the player and the video child window first; the window
// itself goes once the player has stopped (video_surface.h).
bool close_requested(GtkShell& shell, const std::string& label, GtkWidget* window) {
  window_event_handler(shell.app(), label, WindowEvent::CloseRequested);
  return close_now_or_after_players(shell, label, window);
}

void close_window(GtkShell& shell, const std::string& label) {
  ShellWindow* window = shell.window_named(label);
  if (window == nullptr) return;
  GtkWidget* widget = window->window;
  if (close_requested(shell, label, widget)) gtk_widget_destroy(widget);
}

bool is_own_page(const char* uri) {
  const std::string origin = std::string(shell_protocol::page_origin) + "/";
  return uri != nullptr && std::strncmp(uri, origin.c_str(), origin.size()) == 0;
}

plim::Result<ShellWindow> build_window(GtkShell& shell, const WindowSpec& wanted) {
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.context(),
                                            "is-controlled-by-automation", shell.automation() ? TRUE : FALSE,
                                            nullptr));
  if (view == nullptr) return plim::failure("the web view could not be made");
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // The browser's own tools and shortcuts stay off unless the debug switch
  // asks for them.
  webkit_settings_set_enable_developer_extras(settings, debug_switch_on());
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, debug_switch_on());
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), wanted.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  // An overlay, so that a video child window can lie over the view.
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
  gtk_container_add(GTK_CONTAINER(window), overlay);
  gtk_widget_show(GTK_WIDGET(view));
  gtk_widget_show(overlay);

  auto* hooks = new WindowHooks{&shell, wanted.label};
  g_object_set_data_full(G_OBJECT(window), "vamu-window-hooks", hooks,
                         [](gpointer data) { delete static_cast<WindowHooks*>(data); });
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(on_close), hooks);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), hooks);
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_bridge_message), &shell);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), hooks);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), hooks);
  watch_window_events(shell, wanted.label, window, view);
  exposed_repaint::repaint_when_exposed(window, view);

  webkit_web_view_load_uri(view, shell_protocol::page_address);
  return ShellWindow{window, view, overlay, wanted, {}, nullptr};
}

}  // namespace desktop::shell
