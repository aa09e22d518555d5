#pragma once
// A web view's window drawn again where X exposes it. With no compositor
// (Xvfb and openbox, and many X desktops) the X server keeps no picture of a
// covered part of a window: whatever passes over it, another window or a
// drag icon, leaves the part to be drawn again by the program. WebKitGTK 2.50
// draws its view from the last frame its web process made and, once that
// frame is on the screen, draws nothing into an exposed part until the page
// changes: a static page (the video window) keeps the trail for good.
// Changing the view's base background colour and changing it back at once
// makes the web process draw a new frame of the whole view, which the engine
// then puts on the screen.
//
// A workaround of its own: it can go once the engine draws exposed parts
// itself (try a partial cover under Xvfb with openbox; the end-to-end test
// "VideoWindow.a_covered_part_*" shows it).
//
// Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace desktop::shell::exposed_repaint {

// For the life of `window`: after the X server exposes any part of it (or of
// a window inside it), `view` draws a new frame. Once per burst of exposes.
void repaint_when_exposed(GtkWidget* window, WebKitWebView* view);

}  // namespace desktop::shell::exposed_repaint
