#pragma once
// The video room (desktop/core/shell/video): the native child window the
// media library draws into.
//
// The video child window of a window: a native child over the web view that
// the media library draws into (its X window id is the handle the page
// passes as "wid"), sending the mouse and dropped files back to its own
// window's page as "video-mouse" and "video-drop".
//
// The library must never find its window gone while it plays: on X11 its
// last calls then fail, and with no error handler left (it removes its own
// when it stops) such an error ends the process. So a surface dropped while
// a player lives keeps its drawing window, moved out of sight, until no
// player is left, and a window asked to close while a player lives waits
// hidden until the player has stopped.
//
// Threads: main thread only, but for the hook that runs when a player's
// handle is destroyed (any thread).

#include <gtk/gtk.h>

#include <string>

#include "desktop/core/windows/shell.h"

namespace desktop::shell {

class GtkShell;

// Keeps GDK's X error handler to put back after the library removed its own.
// Called once, after GTK has opened the display.
void keep_x_error_handler();

plim::Result<std::string> make_video_surface(GtkShell& shell, const std::string& label, Shell::VideoRect rect);
plim::Result<void> place_video_surface(GtkShell& shell, const std::string& label, Shell::VideoRect rect);
plim::Result<void> drop_video_surface(GtkShell& shell, const std::string& label);

// The window was asked to close and the core has let go of its player and
// surface: answers whether `window` may go now. When a player is still
// stopping, hides the window and destroys it once none is left (or after a
// bound, should the library never finish).
bool close_now_or_after_players(GtkShell& shell, const std::string& label, GtkWidget* window);

}  // namespace desktop::shell
