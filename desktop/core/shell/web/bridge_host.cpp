#include "desktop/core/shell/web/bridge_host.h"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "desktop/core/dispatch/dispatcher.h"
#include "desktop/core/shell/module/gtk_shell.h"
#include "desktop/core/shell/web/builtins.h"
#include "desktop/core/shell/web/page_bridge/bridge_protocol.h"
#include "desktop/core/shell/window/shell_window.h"
#include "plim/unique_fd.h"
#include "plim/utf8.h"

namespace desktop::shell {
namespace {

WebKitUserMessage* text_reply(const char* kind, const std::string& text) {
  const std::string valid = plim::lossy_utf8(text);
  return webkit_user_message_new(kind, g_variant_new_string(valid.c_str()));
}

WebKitUserMessage* inline_raw_reply(std::string bytes) {
  auto* held = new std::string(std::move(bytes));
  GVariant* value = g_variant_new_from_data(G_VARIANT_TYPE_BYTESTRING, held->data(), held->size(), TRUE,
                                            [](gpointer data) { delete static_cast<std::string*>(data); }, held);
  return webkit_user_message_new(shell_protocol::raw, value);
}

// A large answer goes as a sealed memory file: one copy in, one copy out,
// where WebKit's own channels would carry it in many small pieces.
WebKitUserMessage* file_raw_reply(std::string bytes) {
  plim::UniqueFd fd(::memfd_create("vamu-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  bool written = static_cast<bool>(fd);
  for (std::size_t at = 0; written && at < bytes.size();) {
    const ssize_t n = ::write(fd.get(), bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) written = false;
    else at += static_cast<std::size_t>(n);
  }
  // Sealed, the file cannot shrink under the page's mapping.
  if (!written || ::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    return inline_raw_reply(std::move(bytes));
  }
  GUnixFDList* fds = g_unix_fd_list_new();
  const int added = g_unix_fd_list_append(fds, fd.get(), nullptr);
  if (added < 0) {
    g_object_unref(fds);
    return inline_raw_reply(std::move(bytes));
  }
  WebKitUserMessage* reply =
      webkit_user_message_new_with_fd_list(shell_protocol::raw_fd, g_variant_new_uint64(bytes.size()), fds);
  g_object_unref(fds);
  return reply;
}

WebKitUserMessage* reply_for(Answer answer) {
  switch (answer.kind) {
    case Answer::Kind::Json: return text_reply(shell_protocol::json, answer.body);
    case Answer::Kind::Failure: return text_reply(shell_protocol::failure, answer.body);
    case Answer::Kind::Raw:
      if (answer.body.size() >= shell_protocol::raw_fd_from) return file_raw_reply(std::move(answer.body));
      return inline_raw_reply(std::move(answer.body));
  }
  return text_reply(shell_protocol::failure, "invoke: the answer has no kind");
}

void send_reply(WebKitUserMessage* message, Answer answer) {
  webkit_user_message_send_reply(message, reply_for(std::move(answer)));
  g_object_unref(message);
}

}  // namespace

gboolean on_bridge_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  if (std::string(webkit_user_message_get_name(message)) != shell_protocol::invoke) return FALSE;
  auto& shell = *static_cast<GtkShell*>(data);
  g_object_ref(message);
  guarded("invoke", [&] {
    std::string label;
    if (shell.window_of(view, &label) == nullptr || !is_own_page(webkit_web_view_get_uri(view))) {
      send_reply(message, answer_failure("invoke: only the program's own page may call its commands"));
      return;
    }
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) {
      send_reply(message, answer_failure("invoke: the invocation could not be read"));
      return;
    }
    const char* kind = nullptr;
    const char* name = nullptr;
    const char* args = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &kind, &name, &args);
    if (std::string(kind) == shell_protocol::kind_builtin) {
      send_reply(message, run_builtin(shell, label, name, args));
      return;
    }
    Invocation invocation{name, args, label, [message](Answer answer) {
                            if (g_main_context_is_owner(g_main_context_default())) {
                              send_reply(message, std::move(answer));
                            } else {
                              on_main_thread([message, answer = std::move(answer)]() mutable {
                                send_reply(message, std::move(answer));
                              });
                            }
                          }};
    const std::string command = name;
    if (!shell.dispatcher().invoke(std::move(invocation))) {
      send_reply(message, answer_failure("invoke: there is no command named " + command));
    }
  });
  return TRUE;
}

}  // namespace desktop::shell
