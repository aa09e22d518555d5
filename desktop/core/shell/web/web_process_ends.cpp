#include "desktop/core/shell/web/web_process_ends.h"

#include <fmt/format.h>

#include <chrono>

#include "desktop/core/shell/web/page_bridge/bridge_protocol.h"
#include "desktop/core/start/life_events.h"
#include "desktop/core/start/page_restart.h"
#include "desktop/core/state/log_buffer.h"
#include "desktop/core/windows/page_pictures.h"

namespace desktop::shell {
namespace {

const char* reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "out of memory";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "ended by the program";
  }
  return "ended";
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

void show_message(GtkShell& shell, ShellWindow& window, std::size_t times) {
  GtkWidget* message = gtk_label_new(page_given_up_text(shell.config().product_name, times).c_str());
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

}  // namespace

std::string page_given_up_text(const std::string& product_name, std::size_t times) {
  return fmt::format(
      "window: the page of this window stopped {} within a minute, so {} does not start it again. "
      "Close the window and open {} anew; the settings were kept.",
      times == 2 ? std::string("twice") : fmt::format("{} times", times), product_name, product_name);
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

void web_process_ended(GtkShell& shell, const std::string& label, WebKitWebProcessTerminationReason reason) {
  ShellWindow* window = shell.window_named(label);
  // The program ends a web process as its window goes, and one that stopped
  // answering (page_answers.h).
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API && (window == nullptr || !window->unanswered)) return;
  if (window == nullptr || window->message != nullptr) return;
  const bool unanswered = window->unanswered;
  window->unanswered = false;
  window->ping_sent_us = 0;
  const std::string ended = fmt::format("window: the web view of {} ended ({})", label,
                                        unanswered ? "it answered nothing" : reason_text(reason));
  const auto now = std::chrono::steady_clock::now();
  const PictureEnding named = pictures_at_ending(window->pictures);
  log_suspects(label, named);
  // An ending the pictures explain starts the page again without them, a
  // bounded number of times a minute; the rule for endings holds for the
  // others.
  const bool again_soon = page_ended(window->endings, now) == AfterPageEnding::ShowMessage;
  const bool give_up = named.names_new() ? !suspect_restart_allowed(window->pictures, now) : again_soon;
  if (give_up) {
    process_log().line(
        named.names_new()
            ? fmt::format("{} while drawing, {} times within {} s, so the window shows a message in "
                          "place of its page",
                          ended, suspect_restarts_at_most + 1, suspect_restarts_within.count())
            : fmt::format("{} again within {} s, so the window shows a message in place of its page", ended,
                          page_ending_again_within.count()));
    let_go_of_window(shell.app(), label);
    show_message(shell, *window, named.names_new() ? suspect_restarts_at_most + 1 : 2);
    return;
  }
  process_log().line(ended + ", so its page starts again");
  restart_page(shell.app(), window->made);
  if (gtk_widget_get_visible(window->window)) {
    as_it_stands(*window);
  } else {
    as_made(*window);
  }
  webkit_web_view_load_uri(window->view, shell_protocol::page_address);
}

}  // namespace desktop::shell
