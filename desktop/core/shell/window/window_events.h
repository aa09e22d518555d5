#pragma once
// The window's own events for its page: "window:resized" {width, height}
// (the inner size in physical pixels, on every change), "window:focus"
// {focused} (on every change), and "window:drop" {paths} for files dropped
// on the web view from another program.
//
// Drops are taken here, before the web view sees them, so that a dropped
// file never reaches the page as a navigation; a drag that offers no file
// list, or one that starts in the page itself, is left to the web view.
// The video child window takes its own drops (video_surface.h).
//
// Threads: main thread only.

#include <webkit2/webkit2.h>

#include <string>

namespace desktop::shell {

class GtkShell;

void watch_window_events(GtkShell& shell, const std::string& label, GtkWidget* window, WebKitWebView* view);

}  // namespace desktop::shell
