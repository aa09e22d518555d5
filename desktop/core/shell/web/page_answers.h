#pragma once
// The watchdog over each window's page (page_watchdog.h holds its rules):
// a timer looks every page_look_every, sends the pings the watchdog asks
// for over the bridge, hands their answers back, and ends the web process
// of a page that left one unanswered for the bound; the ending
// (web_process_ends.h) then starts its page again without the pictures it
// was drawing. Main thread.

#include <string>

namespace desktop::shell {

class GtkShell;
struct ShellWindow;

// Starts watching the window's page; it stops with the window.
void watch_page_answers(GtkShell& shell, const std::string& label);
void stop_watching_page_answers(ShellWindow& window);

}  // namespace desktop::shell
