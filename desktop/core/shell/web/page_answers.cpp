#include "desktop/core/shell/web/page_answers.h"

#include <fmt/format.h>

#include "desktop/core/shell/module/gtk_shell.h"
#include "desktop/core/shell/web/page_bridge/bridge_protocol.h"
#include "desktop/core/state/log_buffer.h"

namespace desktop::shell {
namespace {

constexpr guint look_every_ms = 1000;
// A look this much later than asked for says the program itself was held
// (a busy machine, a stopped process): the ping's wait starts afresh rather
// than end a page that may have answered meanwhile.
constexpr std::int64_t held_over_us = 3'000'000;

struct Watch {
  GtkShell* shell;
  std::string label;
  std::int64_t last_look_us = 0;
};

std::int64_t bound_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(page_answer_bound).count();
}

// Answered or refused (a page not yet built hands the message back), the
// page's process is there and running.
void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  guarded("page answer", [&] {
    GError* error = nullptr;
    WebKitUserMessage* reply =
        webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (reply != nullptr) g_object_unref(reply);
    if (error != nullptr) g_error_free(error);
    ShellWindow* window = watch->shell->window_named(watch->label);
    if (window != nullptr) window->ping_sent_us = 0;
  });
  delete watch;
}

gboolean look(gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  bool go_on = true;
  guarded("page answers", [&] {
    ShellWindow* window = watch->shell->window_named(watch->label);
    if (window == nullptr) {
      go_on = false;
      return;
    }
    const std::int64_t now = g_get_monotonic_time();
    const bool held = watch->last_look_us != 0 && now - watch->last_look_us > held_over_us;
    watch->last_look_us = now;
    if (window->message != nullptr || window->closing || window->unanswered) {
      window->ping_sent_us = 0;
      return;
    }
    if (window->ping_sent_us != 0) {
      if (held) window->ping_sent_us = now;
      if (now - window->ping_sent_us < bound_us()) return;
      process_log().line(
          fmt::format("window: the page of {} answered nothing for {} s, so its web view is ended",
                      watch->label, page_answer_bound.count()));
      window->unanswered = true;
      window->ping_sent_us = 0;
      webkit_web_view_terminate_web_process(window->view);
      return;
    }
    window->ping_sent_us = now;
    WebKitUserMessage* ping = webkit_user_message_new(shell_protocol::ping, nullptr);
    webkit_web_view_send_message_to_page(window->view, ping, nullptr, on_answer, new Watch{*watch});
  });
  return go_on ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

}  // namespace

void watch_page_answers(GtkShell& shell, const std::string& label) {
  ShellWindow* window = shell.window_named(label);
  if (window == nullptr) return;
  window->ping_timer = g_timeout_add_full(G_PRIORITY_DEFAULT, look_every_ms, look, new Watch{&shell, label},
                                          [](gpointer data) { delete static_cast<Watch*>(data); });
}

void stop_watching_page_answers(ShellWindow& window) {
  if (window.ping_timer != 0) g_source_remove(window.ping_timer);
  window.ping_timer = 0;
}

}  // namespace desktop::shell
