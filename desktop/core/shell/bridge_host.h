#pragma once
// The program's side of the bridge: every invocation from a page arrives
// here on the main thread, from the web view that sent it. Only the
// program's own page may call; commands go to the dispatcher, the shell's
// built-ins are answered here. Each invocation is answered exactly once.

#include <webkit2/webkit2.h>

namespace desktop::shell {

gboolean on_bridge_message(WebKitWebView* view, WebKitUserMessage* message, gpointer shell);

}  // namespace desktop::shell
