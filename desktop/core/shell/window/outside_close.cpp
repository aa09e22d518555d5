#include "desktop/core/shell/window/outside_close.h"

#include <glib-unix.h>
#include <signal.h>

#include <chrono>

#include "desktop/core/shell/web/web_process_ends.h"
#include "desktop/core/shell/window/shell_window.h"
#include "desktop/core/state/log_buffer.h"
#include "desktop/core/windows/page_log_wait.h"

namespace desktop::shell {
namespace {

constexpr guint look_every_ms = 10;

struct Waiting {
  PageLogWait wait;
  std::function<void()> then;
};

gboolean look_again(gpointer data) {
  auto* waiting = static_cast<Waiting*>(data);
  bool over = false;
  guarded("page log", [&] {
    over = page_log_wait_over(waiting->wait, process_log().appends(), std::chrono::steady_clock::now());
    if (over) waiting->then();
  });
  return over ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

// The window goes as its close button would have let it, unless something
// else took it meanwhile.
void close_now(GtkShell& shell, const std::string& label, GtkWidget* window) {
  ShellWindow* still = shell.window_named(label);
  if (still == nullptr || still->window != window) return;
  if (close_requested(shell, label, window)) gtk_widget_destroy(window);
}

struct SignalEnd {
  GtkShell* shell;
  bool under_way = false;
};

gboolean on_end_signal(gpointer data) {
  auto* end = static_cast<SignalEnd*>(data);
  guarded("signal", [&] {
    // A second signal while the pages answer changes nothing: the wait is short.
    if (end->under_way) return;
    end->under_way = true;
    GtkShell& shell = *end->shell;
    const std::vector<std::string> labels = shell.labels();
    for (const std::string& label : labels) {
      if (ShellWindow* window = shell.window_named(label)) gtk_widget_hide(window->window);
    }
    after_page_logs(shell, labels, [&shell] { shell.exit(0); });
  });
  return G_SOURCE_CONTINUE;
}

}  // namespace

void after_page_logs(GtkShell& shell, const std::vector<std::string>& labels, std::function<void()> then) {
  // Asked with or without a log: the page also takes what is typed into a
  // settings field before it answers.
  std::vector<std::string> asked;
  for (const std::string& label : labels) {
    const ShellWindow* window = shell.window_named(label);
    // A window that shows a message in place of its page, or waits to start
    // its page again, has no page to ask.
    if (window != nullptr && has_page(*window)) asked.push_back(label);
  }
  if (asked.empty()) {
    then();
    return;
  }
  auto* waiting =
      new Waiting{page_log_wait(process_log().appends(), asked.size(), std::chrono::steady_clock::now()),
                  std::move(then)};
  for (const std::string& label : asked) shell.emit(label, page_log_event, "{}");
  g_timeout_add_full(G_PRIORITY_DEFAULT, look_every_ms, look_again, waiting,
                     [](gpointer data) { delete static_cast<Waiting*>(data); });
}

bool close_from_outside(GtkShell& shell, const std::string& label, GtkWidget* window) {
  ShellWindow* shown = shell.window_named(label);
  if (shown == nullptr || !has_page(*shown)) return close_requested(shell, label, window);
  // A second press of the close button while the page answers.
  if (shown->closing) return false;
  shown->closing = true;
  gtk_widget_hide(window);
  after_page_logs(shell, {label}, [&shell, label, window] { close_now(shell, label, window); });
  return false;
}

void close_window_from_outside(GtkShell& shell, const std::string& label) {
  ShellWindow* window = shell.window_named(label);
  if (window == nullptr) return;
  if (close_from_outside(shell, label, window->window)) gtk_widget_destroy(window->window);
}

void end_on_signals(GtkShell& shell) {
  auto* end = new SignalEnd{&shell};  // for the life of the process
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, on_end_signal, end);
}

}  // namespace desktop::shell
