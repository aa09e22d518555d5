#include "desktop/core/shell/web/web_process_ends.h"

#include <fmt/format.h>

#include <chrono>

#include "desktop/core/shell/web/page_bridge/bridge_protocol.h"
#include "desktop/core/start/life_events.h"
#include "desktop/core/start/page_restart.h"
#include "desktop/core/state/log_buffer.h"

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

}  // namespace

std::string page_given_up_text(const std::string& product_name) {
  return fmt::format(
      "window: the page of this window stopped twice within a minute, so {} does not start it again. "
      "Close the window and open {} anew; the settings were kept.",
      product_name, product_name);
}

void web_process_ended(GtkShell& shell, const std::string& label, WebKitWebProcessTerminationReason reason) {
  // The program ends a web process only as its window goes.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  ShellWindow* window = shell.window_named(label);
  if (window == nullptr || window->message != nullptr) return;
  const std::string ended = fmt::format("window: the web view of {} ended ({})", label, reason_text(reason));
  if (page_ended(window->endings, std::chrono::steady_clock::now()) == AfterPageEnding::ShowMessage) {
    process_log().line(fmt::format("{} again within {} s, so the window shows a message in place of its page",
                                   ended, page_ending_again_within.count()));
    let_go_of_window(shell.app(), label);
    show_message(shell, *window);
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
