#pragma once
// A page whose web process stops answering (a drawing the engine lays out
// for minutes, a script that never yields) holds its window: no key, no
// paint, only the frame's close button. So the core pings each window's page
// over the bridge, and a page that leaves a ping unanswered for
// page_answer_bound has its web process ended; the ending
// (web_process_ends.h) then starts its page again without the pictures it
// was drawing. The bound is far above what a busy machine makes the page
// wait: the slowest key measured at five times the cores' load took 1.5 s.
// Main thread.

#include <chrono>
#include <string>

namespace desktop::shell {

class GtkShell;
struct ShellWindow;

inline constexpr std::chrono::seconds page_answer_bound{12};

// Starts pinging the window's page; it stops with the window.
void watch_page_answers(GtkShell& shell, const std::string& label);
void stop_watching_page_answers(ShellWindow& window);

}  // namespace desktop::shell
