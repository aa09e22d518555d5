// The page bridge: a WebKit web-process extension. It gives the program's own
// page (and no other) `window.vamu`, sends each invocation to the program
// over WebKit's channel between the web view and its web process, and turns
// the answer into what the page's promise gets: parsed JSON, an ArrayBuffer
// holding exactly the bytes, or the failure text as the rejection.
//
// Threads: everything runs on the web process's main thread. No C++
// exception leaves a callback.
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/shell/web/page_bridge/bridge_protocol.h"
#include "desktop/core/shell/web/page_bridge/bridge_script.h"

namespace page_bridge {
namespace {

WebKitWebExtension* the_extension = nullptr;
std::string window_label;

// One invocation waiting for its answer.
struct Pending {
  JSCValue* resolve;
  JSCValue* reject;
  ~Pending() {
    g_object_unref(resolve);
    g_object_unref(reject);
  }
};

struct InvokeArguments {
  guint64 page_id;
  const char* kind;
  const char* name;
  const char* args;
};

void settle(JSCValue* function, JSCValue* value) {
  JSCValue* result = jsc_value_function_call(function, JSC_TYPE_VALUE, value, G_TYPE_NONE);
  if (result != nullptr) g_object_unref(result);
}

void reject_with(Pending& pending, const char* text) {
  JSCContext* context = jsc_value_get_context(pending.reject);
  JSCValue* value = jsc_value_new_string(context, text);
  settle(pending.reject, value);
  g_object_unref(value);
}

// A fresh ArrayBuffer of the page's own, filled with the bytes. (A buffer
// over outside memory would need JavaScriptCore's primitive cage off.)
JSCValue* array_buffer(JSCContext* context, const void* bytes, std::size_t size) {
  JSCValue* constructor = jsc_context_get_value(context, "ArrayBuffer");
  JSCValue* buffer =
      jsc_value_constructor_call(constructor, G_TYPE_DOUBLE, static_cast<double>(size), G_TYPE_NONE);
  g_object_unref(constructor);
  if (buffer == nullptr || !jsc_value_is_array_buffer(buffer)) return buffer;
  gsize got = 0;
  void* target = jsc_value_array_buffer_get_data(buffer, &got);
  if (bytes != nullptr && size > 0 && target != nullptr && got == size) std::memcpy(target, bytes, size);
  return buffer;
}

// The bytes of a "raw-fd" answer: a memory file of exactly `size` bytes,
// read straight into the page's buffer (one copy, no page faults on a
// mapping of it).
JSCValue* array_buffer_from_file(JSCContext* context, WebKitUserMessage* reply, guint64 size) {
  GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
  if (fds == nullptr || g_unix_fd_list_get_length(fds) != 1) return nullptr;
  const int fd = g_unix_fd_list_get(fds, 0, nullptr);
  if (fd < 0) return nullptr;
  JSCValue* buffer = nullptr;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size >= 0 && static_cast<guint64>(st.st_size) == size) {
    buffer = array_buffer(context, nullptr, size);
    gsize got = 0;
    auto* target = buffer != nullptr && jsc_value_is_array_buffer(buffer)
                       ? static_cast<char*>(jsc_value_array_buffer_get_data(buffer, &got))
                       : nullptr;
    bool whole = target != nullptr || size == 0;
    if (whole && got != size) whole = false;
    for (guint64 at = 0; whole && at < size;) {
      const ssize_t n = ::pread(fd, target + at, size - at, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        whole = false;
      else
        at += static_cast<guint64>(n);
    }
    if (!whole && buffer != nullptr) {
      g_object_unref(buffer);
      buffer = nullptr;
    }
  }
  ::close(fd);
  return buffer;
}

void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  if (reply == nullptr) {
    const std::string text =
        std::string("invoke: the program did not answer: ") + (error ? error->message : "");
    if (error != nullptr) g_error_free(error);
    reject_with(*pending, text.c_str());
    return;
  }
  JSCContext* context = jsc_value_get_context(pending->resolve);
  const std::string kind = webkit_user_message_get_name(reply);
  GVariant* parameters = webkit_user_message_get_parameters(reply);
  JSCValue* value = nullptr;
  bool resolves = true;
  if (kind == shell_protocol::json && parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
    value = jsc_value_new_from_json(context, g_variant_get_string(parameters, nullptr));
  } else if (kind == shell_protocol::failure && parameters &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
    value = jsc_value_new_string(context, g_variant_get_string(parameters, nullptr));
    resolves = false;
  } else if (kind == shell_protocol::raw && parameters &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE_BYTESTRING)) {
    gsize size = 0;
    const void* bytes = g_variant_get_fixed_array(parameters, &size, 1);
    value = array_buffer(context, bytes, size);
  } else if (kind == shell_protocol::raw_fd && parameters &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE_UINT64)) {
    value = array_buffer_from_file(context, reply, g_variant_get_uint64(parameters));
  }
  if (value == nullptr) {
    reject_with(*pending, ("invoke: the program's answer could not be read (" + kind + ")").c_str());
  } else {
    settle(resolves ? pending->resolve : pending->reject, value);
    g_object_unref(value);
  }
  g_object_unref(reply);
}

void start_invoke(JSCValue* resolve, JSCValue* reject, gpointer data) {
  const auto* call = static_cast<const InvokeArguments*>(data);
  auto* pending = new Pending{JSC_VALUE(g_object_ref(resolve)), JSC_VALUE(g_object_ref(reject))};
  WebKitWebPage* page = webkit_web_extension_get_page(the_extension, call->page_id);
  if (page == nullptr) {
    reject_with(*pending, "invoke: the page is gone");
    delete pending;
    return;
  }
  WebKitUserMessage* message = webkit_user_message_new(
      shell_protocol::invoke, g_variant_new("(sss)", call->kind, call->name, call->args));
  webkit_web_page_send_message_to_view(page, message, nullptr, on_answer, pending);
}

JSCValue* native_invoke(const char* kind, const char* name, const char* args, gpointer page_id) {
  JSCContext* context = jsc_context_get_current();
  InvokeArguments call{GPOINTER_TO_SIZE(page_id), kind ? kind : "", name ? name : "", args ? args : "{}"};
  return jsc_value_new_promise(context, start_invoke, &call);
}

// The page's event delivery, kept per page while its main frame lives.
GQuark deliver_quark() { return g_quark_from_static_string("vamu-bridge-deliver"); }

// Events that came while the page had no bridge yet (its document not yet
// made, as while a page starts again after its web process ended), for the
// bridge to deliver as soon as it stands. Bounded: a page that never gets
// one keeps only the first few.
struct EarlyEvent {
  std::string event;
  std::string payload;
};
constexpr std::size_t early_events_at_most = 256;

GQuark early_quark() { return g_quark_from_static_string("vamu-bridge-early-events"); }

std::vector<EarlyEvent>& early_events(WebKitWebPage* page) {
  auto* held = static_cast<std::vector<EarlyEvent>*>(g_object_get_qdata(G_OBJECT(page), early_quark()));
  if (held == nullptr) {
    held = new std::vector<EarlyEvent>();
    g_object_set_qdata_full(G_OBJECT(page), early_quark(), held,
                            [](gpointer data) { delete static_cast<std::vector<EarlyEvent>*>(data); });
  }
  return *held;
}

void deliver_to(JSCValue* deliver, const char* event, const char* payload) {
  JSCContext* context = jsc_value_get_context(deliver);
  JSCValue* event_value = jsc_value_new_string(context, event);
  JSCValue* payload_value = jsc_value_new_string(context, payload);
  JSCValue* result = jsc_value_function_call(deliver, JSC_TYPE_VALUE, event_value, JSC_TYPE_VALUE,
                                             payload_value, G_TYPE_NONE);
  if (result != nullptr) g_object_unref(result);
  g_object_unref(event_value);
  g_object_unref(payload_value);
}

gboolean on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message), shell_protocol::ping) == 0) {
    webkit_user_message_send_reply(message, webkit_user_message_new(shell_protocol::ping, nullptr));
    return TRUE;
  }
  if (std::strcmp(webkit_user_message_get_name(message), shell_protocol::event) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) return TRUE;
  const char* event = nullptr;
  const char* payload = nullptr;
  g_variant_get(parameters, "(&s&s)", &event, &payload);
  auto* deliver = static_cast<JSCValue*>(g_object_get_qdata(G_OBJECT(page), deliver_quark()));
  if (deliver == nullptr) {
    auto& held = early_events(page);
    if (held.size() < early_events_at_most) held.push_back({event, payload});
    return TRUE;
  }
  deliver_to(deliver, event, payload);
  return TRUE;
}

bool is_own_page(const char* uri) {
  const std::string origin = std::string(shell_protocol::page_origin) + "/";
  return uri != nullptr && std::strncmp(uri, origin.c_str(), origin.size()) == 0;
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  g_object_set_qdata(G_OBJECT(page), deliver_quark(), nullptr);
  if (!is_own_page(webkit_frame_get_uri(frame))) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* invoke = jsc_value_new_function(context, "invoke", G_CALLBACK(native_invoke),
                                            GSIZE_TO_POINTER(webkit_web_page_get_id(page)), nullptr,
                                            JSC_TYPE_VALUE, 3, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING);
  JSCValue* native = jsc_value_new_object(context, nullptr, nullptr);
  jsc_value_object_set_property(native, "invoke", invoke);
  JSCValue* label = jsc_value_new_string(context, window_label.c_str());
  JSCValue* install = jsc_context_evaluate(context, bridge_script, -1);
  JSCValue* deliver =
      install != nullptr && jsc_value_is_function(install)
          ? jsc_value_function_call(install, JSC_TYPE_VALUE, native, JSC_TYPE_VALUE, label, G_TYPE_NONE)
          : nullptr;
  if (deliver != nullptr && jsc_value_is_function(deliver)) {
    g_object_set_qdata_full(G_OBJECT(page), deliver_quark(), g_object_ref(deliver), g_object_unref);
    // The page's own bridge holds them from here until the page listens.
    std::vector<EarlyEvent> early;
    early.swap(early_events(page));
    for (const EarlyEvent& held : early) deliver_to(deliver, held.event.c_str(), held.payload.c_str());
  } else {
    JSCException* exception = jsc_context_get_exception(context);
    g_warning("bridge: the page's bridge could not be installed: %s",
              exception ? jsc_exception_get_message(exception) : "no reason given");
  }
  for (JSCValue* value : {deliver, install, label, native, invoke}) {
    if (value != nullptr) g_object_unref(value);
  }
  g_object_unref(context);
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
}

}  // namespace
}  // namespace page_bridge

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               GVariant* data) {
  page_bridge::the_extension = extension;
  if (data != nullptr && g_variant_is_of_type(data, G_VARIANT_TYPE_VARDICT)) {
    const char* label = nullptr;
    if (g_variant_lookup(data, "label", "&s", &label) && label != nullptr) page_bridge::window_label = label;
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(page_bridge::on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(page_bridge::on_window_object_cleared), nullptr);
}
