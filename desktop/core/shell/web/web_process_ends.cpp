#include "desktop/core/shell/web/web_process_ends.h"

#include <fmt/format.h>

#include <chrono>

#include "desktop/core/shell/web/page_bridge/bridge_protocol.h"
#include "desktop/core/start/life_events.h"
#include "desktop/core/start/page_restart.h"
#include "desktop/core/state/log_buffer.h"
#include "desktop/core/windows/page_restarts.h"
#include "desktop/core/windows/page_watchdog.h"

namespace desktop::shell {
namespace {

const char* reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "over its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "ended by the program";
  }
  return "ended";
}

const char* why_text(PageUnanswered unanswered, WebKitWebProcessTerminationReason reason) {
  switch (unanswered) {
    case PageUnanswered::ForTheBound:
      return "it answered nothing";
    case PageUnanswered::TakingMemory:
      return "it took memory and answered nothing";
    case PageUnanswered::No:
      break;
  }
  return reason_text(reason);
}

// A page starts in a window as it was made: with its first title, framed,
// not full screen. It places and shows the window itself.
void as_made(ShellWindow& window) {
  gtk_window_set_title(GTK_WINDOW(window.window), window.made.title.c_str());
  gtk_window_unfullscreen(GTK_WINDOW(window.window));
  gtk_window_set_decorated(GTK_WINDOW(window.window), TRUE);
}

// A window the user already sees stays where it is, as large, with the
// frame it has: the page that starts again in it places and shows it as a
// new window's page does, and the shell lets that change nothing
// (came_back). Only full screen goes, since the new page starts without it.
void as_it_stands(ShellWindow& window) {
  gtk_window_set_title(GTK_WINDOW(window.window), window.made.title.c_str());
  gtk_window_unfullscreen(GTK_WINDOW(window.window));
  window.came_back = true;
}

void show_message(GtkShell& shell, ShellWindow& window) {
  GtkWidget* message = gtk_label_new(page_given_up_text(shell.config().product_name).c_str());
  gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(message), 60);
  gtk_label_set_justify(GTK_LABEL(message), GTK_JUSTIFY_CENTER);
  gtk_widget_set_halign(message, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(message, GTK_ALIGN_CENTER);
  gtk_widget_hide(GTK_WIDGET(window.view));
  gtk_overlay_add_overlay(GTK_OVERLAY(window.overlay), message);
  gtk_widget_show(message);
  window.message = message;
  window.came_back = false;
  as_made(window);
  // The page may have ended before it showed its window.
  gtk_widget_show(window.window);
}

// The page loads again in its window, whose web view starts a new web process
// for it.
void load_again(ShellWindow& window) {
  page_watch_started(window.watchdog);
  webkit_web_view_load_uri(window.view, shell_protocol::page_address);
}

struct PausedPage {
  GtkShell* shell;
  std::string label;
};

gboolean after_the_pause(gpointer data) {
  auto* paused = static_cast<PausedPage*>(data);
  guarded("page restart", [&] {
    ShellWindow* window = paused->shell->window_named(paused->label);
    if (window == nullptr) return;
    window->restart_timer = 0;
    // A window closed meanwhile waits only for its page's last lines, which
    // went with the old page.
    if (!window->closing) load_again(*window);
  });
  return G_SOURCE_REMOVE;
}

// "0.5 s", "2 s".
std::string seconds_text(std::chrono::milliseconds pause) {
  return fmt::format("{:g} s", static_cast<double>(pause.count()) / 1000.0);
}

// The core's own lines on what the ending named, one a picture.
void log_suspects(const std::string& label, const PictureEnding& named) {
  for (const std::string& path : named.refused) {
    process_log().line(
        fmt::format("window: the web view of {} ended while it drew {}, so its page shows it as not loaded",
                    label, path));
  }
  for (const std::string& path : named.suspected) {
    process_log().line(fmt::format(
        "window: the web view of {} ended while it drew {} among others, so its page draws it again alone",
        label, path));
  }
}

}  // namespace

std::string page_given_up_text(const std::string& product_name) {
  return fmt::format(
      "window: the page of this window stopped twice within a minute, so {} does not start it again. "
      "Close the window and open {} anew; the settings were kept.",
      product_name, product_name);
}

void stop_restarting(ShellWindow& window) {
  if (window.restart_timer != 0) g_source_remove(window.restart_timer);
  window.restart_timer = 0;
}

bool has_page(const ShellWindow& window) { return window.message == nullptr && !window.watchdog.page_down; }

void web_process_ended(GtkShell& shell, const std::string& label, WebKitWebProcessTerminationReason reason) {
  ShellWindow* window = shell.window_named(label);
  if (window == nullptr || window->message != nullptr) return;
  // The program ends a web process as its window goes, and one that stopped
  // answering (page_answers.h): only the second is an ending like the others.
  const PageUnanswered unanswered = page_watch_ended(window->watchdog);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API && unanswered == PageUnanswered::No) return;
  const std::string ended =
      fmt::format("window: the web view of {} ended ({})", label, why_text(unanswered, reason));
  const AfterEnding after =
      page_after_ending(window->restarts, window->pictures, std::chrono::steady_clock::now());
  log_suspects(label, after.named);
  if (after.give_up) {
    process_log().line(fmt::format("{} again within {} s, so the window shows a message in place of its page",
                                   ended, page_ending_again_within.count()));
    let_go_of_window(shell.app(), label);
    show_message(shell, *window);
    return;
  }
  // A window on its way out (waiting for its page's last lines, which went
  // with the web process) starts no page again.
  if (window->closing) {
    process_log().line(ended + " as the window closes");
    return;
  }
  process_log().line(after.pause.count() == 0
                         ? ended + ", so its page starts again"
                         : fmt::format("{} soon after the last ending, so its page starts again in {}", ended,
                                       seconds_text(after.pause)));
  restart_page(shell.app(), window->made);
  if (gtk_widget_get_visible(window->window)) {
    as_it_stands(*window);
  } else {
    as_made(*window);
  }
  if (after.pause.count() == 0) {
    load_again(*window);
    return;
  }
  // The window shows what it showed meanwhile; it may close before the page
  // is back (stop_restarting).
  stop_restarting(*window);
  window->restart_timer = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(after.pause.count()),
                                             after_the_pause, new PausedPage{&shell, label},
                                             [](gpointer data) { delete static_cast<PausedPage*>(data); });
}

}  // namespace desktop::shell
