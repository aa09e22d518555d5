#include "desktop/core/shell/web/page_answers.h"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>

#include "brisol/machine/processes.h"
#include "desktop/core/shell/module/gtk_shell.h"
#include "desktop/core/shell/web/page_bridge/bridge_protocol.h"
#include "desktop/core/state/log_buffer.h"
#include "desktop/core/windows/page_watchdog.h"

namespace desktop::shell {
namespace {

struct Watch {
  GtkShell* shell;
  std::string label;
  std::uint64_t ping = 0;  // for an answer: which ping it answers
};

WatchedWindow watched(const ShellWindow& window) {
  if (window.message != nullptr) return WatchedWindow::GivenUp;
  if (window.closing) return WatchedWindow::Closing;
  return WatchedWindow::Running;
}

// The window's page's web process, the one web view process of this window
// process that draws pages; none while there is not exactly one.
std::optional<std::uint64_t> web_process_memory() {
  std::optional<std::uint32_t> renderer;
  for (const brisol::WebViewProcess& process :
       brisol::webview_processes("", static_cast<std::uint32_t>(::getpid()))) {
    if (process.kind != "renderer") continue;
    if (renderer.has_value()) return std::nullopt;
    renderer = process.pid;
  }
  if (!renderer.has_value()) return std::nullopt;
  return brisol::resident_memory("", *renderer);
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
    if (ShellWindow* window = watch->shell->window_named(watch->label)) {
      page_answered(window->watchdog, watch->ping);
    }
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
    const PageLook answer =
        page_look(window->watchdog, std::chrono::steady_clock::now(), watched(*window), web_process_memory);
    switch (answer.action) {
      case PageLookAction::Wait:
        return;
      case PageLookAction::Ping: {
        WebKitUserMessage* ping = webkit_user_message_new(shell_protocol::ping, nullptr);
        webkit_web_view_send_message_to_page(window->view, ping, nullptr, on_answer,
                                             new Watch{watch->shell, watch->label, answer.ping});
        return;
      }
      case PageLookAction::EndWebProcess:
        process_log().line(
            answer.why == PageUnanswered::TakingMemory
                ? fmt::format(
                      "window: the page of {} answered nothing while its web view took {} MiB more, so "
                      "its web view is ended",
                      watch->label, page_runaway_growth / (1024 * 1024))
                : fmt::format("window: the page of {} answered nothing for {} s, so its web view is ended",
                              watch->label, page_answer_bound.count()));
        webkit_web_view_terminate_web_process(window->view);
        return;
    }
  });
  return go_on ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

}  // namespace

void watch_page_answers(GtkShell& shell, const std::string& label) {
  ShellWindow* window = shell.window_named(label);
  if (window == nullptr) return;
  const auto every = static_cast<guint>(page_look_every.count());
  window->ping_timer = g_timeout_add_full(G_PRIORITY_DEFAULT, every, look, new Watch{&shell, label},
                                          [](gpointer data) { delete static_cast<Watch*>(data); });
}

void stop_watching_page_answers(ShellWindow& window) {
  if (window.ping_timer != 0) g_source_remove(window.ping_timer);
  window.ping_timer = 0;
}

}  // namespace desktop::shell
