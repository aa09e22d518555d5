#pragma once
// The web room (desktop/core/shell/web): the web view and its page: the
// page's scheme, the bridge's host side (here) and its web-process half
// (page_bridge/), the shell's built-in operations, how the web views draw
// (drawing_choice, gl_renderer, web_view_drawing) and what follows the end
// of a web process.
//
// The program's side of the bridge: every invocation from a page arrives
// here on the main thread, from the web view that sent it. Only the
// program's own page may call; commands go to the dispatcher, the shell's
// built-ins are answered here. Each invocation is answered exactly once.

#include <webkit2/webkit2.h>

namespace desktop::shell {

gboolean on_bridge_message(WebKitWebView* view, WebKitUserMessage* message, gpointer shell);

}  // namespace desktop::shell
