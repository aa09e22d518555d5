#pragma once
// The X connection room (desktop/core/shell/x11): what the X connection's
// errors may end.
//
// What the loss of an X connection may end. Xlib keeps one I/O error handler
// for every connection of the process, and GDK's ends the process: right for
// GDK's own display, without which no window can live; wrong for the
// connections the media library opens for its video output, whose loss
// should cost the video alone.
//
// Xlib takes a connection's exit handler (by default one that ends the
// process too) before it calls the I/O error handler, so the handler that
// lets the process go on has to be given when the connection opens: the
// module's own XOpenDisplay, which the library binds to because the module
// is loaded globally, gives every connection one that returns.
//
// When GDK's display goes (a logout, the X server ending), the held texts
// and the log are written before GDK's handler ends the process: with plain
// file calls, since no GTK call can work any more.
//
// Threads: the handlers run on the thread whose X call failed.

namespace desktop {
struct App;
}

namespace desktop::shell {

// Sends the I/O errors of GDK's display to GDK's handler, after the exit
// steps of `app`, and only logs the loss of any other connection. Once, on
// the main thread, after GTK has opened its display.
void keep_library_x_failures_local(App& app);

}  // namespace desktop::shell
