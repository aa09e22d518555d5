#include "desktop/core/shell/web/page_scheme.h"

#include <map>
#include <string>

#include "desktop/core/shell/module/gtk_shell.h"
#include "desktop/core/shell/web/page_bridge/bridge_protocol.h"
#include "desktop/page/files/page_files.h"

namespace desktop::shell {
namespace {

struct PageScheme {
  GtkShell* shell;
  std::map<std::string, GBytes*> decompressed;  // main thread only
};

void fail(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& text) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, text.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  auto& scheme = *static_cast<PageScheme*>(data);
  guarded("page file", [&] {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const std::string origin = std::string(shell_protocol::page_origin) + "/";
    if (uri == nullptr || std::string(uri).rfind(origin, 0) != 0) {
      fail(request, G_IO_ERROR_PERMISSION_DENIED, "page: only " + origin + " is served");
      return;
    }
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") path = "/index.html";
    const page::PageFile* file = page::find_page_file(path);
    if (file == nullptr) {
      fail(request, G_IO_ERROR_NOT_FOUND, "page: no file " + path);
      return;
    }
    GBytes*& bytes = scheme.decompressed[path];
    if (bytes == nullptr) {
      auto text = page::decompressed(*file);
      if (!text) {
        fail(request, G_IO_ERROR_INVALID_DATA, text.error());
        return;
      }
      auto* held = new std::string(std::move(*text));
      bytes = g_bytes_new_with_free_func(held->data(), held->size(),
                                         [](gpointer d) { delete static_cast<std::string*>(d); }, held);
    }
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    // Setting headers drops a content type set on its own, so it goes here too.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    const std::string type(page::content_type(path));
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", scheme.shell->config().csp.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
  });
}

}  // namespace

void register_page_scheme(GtkShell& shell) {
  auto* scheme = new PageScheme{&shell, {}};  // lives as long as the process
  webkit_web_context_register_uri_scheme(shell.context(), shell_protocol::page_scheme, serve, scheme, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(shell.context());
  webkit_security_manager_register_uri_scheme_as_secure(security, shell_protocol::page_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, shell_protocol::page_scheme);
}

}  // namespace desktop::shell
