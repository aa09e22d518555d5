// The bridge's speed, measured in the real web view side by side: the page
// bridge (the program's transport) against a plain custom-scheme stream (a
// fetch answered by a scheme handler from memory, the anchor), on the real
// page, through the real dispatcher and a real command (disk_read, window_note).
//
//   bridge_transport <folder for the test files> [rounds]
//
// Each comparison runs both sides in turn, round after round; the fastest
// round of each side counts. Prints the figures, then one "ratio:" line each.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "desktop/core/commands/command_modules.h"
#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/dispatch/command_table.h"
#include "desktop/core/dispatch/dispatcher.h"
#include "desktop/core/shell/module/gtk_shell.h"
#include "desktop/core/state/app.h"
#include "desktop/page/config/app_config.h"

namespace {

// The anchor: what a page gets from a custom-scheme fetch answered from
// memory. The request names the file in its body, like an invocation.
void anchor(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  std::string args;
  if (body != nullptr) {
    char buffer[4096];
    gsize got = 0;
    while (g_input_stream_read_all(body, buffer, sizeof buffer, &got, nullptr, nullptr) && got > 0) {
      args.append(buffer, got);
      if (got < sizeof buffer) break;
    }
  }
  std::string answer = "\"\"";
  const char* type = "application/json";
  if (std::string(webkit_uri_scheme_request_get_path(request)) == "/read") {
    const auto parsed = nlohmann::json::parse(args, nullptr, false);
    const std::string path = parsed.is_object() ? parsed.value("path", "") : "";
    gchar* contents = nullptr;
    gsize length = 0;
    answer.clear();
    if (g_file_get_contents(path.c_str(), &contents, &length, nullptr)) {
      answer.assign(contents, length);
      g_free(contents);
    }
    type = "application/octet-stream";
  }
  auto* held = new std::string(std::move(answer));
  GBytes* bytes = g_bytes_new_with_free_func(held->data(), held->size(),
                                             [](gpointer d) { delete static_cast<std::string*>(d); }, held);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void write_file(const std::string& path, std::size_t size) {
  std::string bytes(size, '\0');
  std::mt19937 random(7);
  for (char& c : bytes) c = static_cast<char>(random());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs in the page: both sides of each comparison in turn, the fastest round
// of each kept.
constexpr const char* measure = R"js(
const check = (buffer) => { const b = new Uint8Array(buffer); let h = 2166136261;
  for (let i = 0; i < b.length; i += 4099) { h ^= b[i]; h = Math.imul(h, 16777619) >>> 0; } return [b.length, h]; };
const anchorRead = async (path) => (await fetch('vamu-anchor://localhost/read', {method: 'POST', body: JSON.stringify({path})})).arrayBuffer();
const bridgeRead = (path) => window.vamu.invoke('disk_read', {path});
const anchorJson = async () => (await fetch('vamu-anchor://localhost/json', {method: 'POST', body: '{}'})).json();
const bridgeJson = () => window.vamu.invoke('window_note', {});
const time = async (f, times) => { const t0 = performance.now(); for (let i = 0; i < times; i++) await f(); return (performance.now() - t0) / times; };
const result = {};
const compare = async (name, anchorOnce, bridgeOnce, times) => {
  let a = Infinity, b = Infinity;
  for (let r = 0; r < rounds; r++) {
    a = Math.min(a, await time(anchorOnce, times));
    b = Math.min(b, await time(bridgeOnce, times));
  }
  result[name] = {anchor: a, bridge: b};
};
const same = JSON.stringify(check(await anchorRead(large))) === JSON.stringify(check(await bridgeRead(large)));
if (!same) throw 'the two sides answered different bytes';
await compare('large', () => anchorRead(large), () => bridgeRead(large), 1);
await compare('small', () => anchorRead(small), () => bridgeRead(small), 20);
await compare('json', anchorJson, bridgeJson, 1000);
return result;
)js";

struct Run {
  std::string folder;
  int rounds;
  WebKitWebView* view = nullptr;
  int status = 1;
};

void report(const nlohmann::json& result) {
  const auto mb_per_s = [](double bytes, double ms) { return bytes / 1e6 / (ms / 1000.0); };
  const double large = result["large"]["anchor"], large_b = result["large"]["bridge"];
  const double small = result["small"]["anchor"], small_b = result["small"]["bridge"];
  const double json = result["json"]["anchor"], json_b = result["json"]["bridge"];
  fmt::print("bridge: 20 MB raw answer: custom-scheme stream {:.1f} ms ({:.0f} MB/s), page bridge {:.1f} ms ({:.0f} MB/s)\n",
             large, mb_per_s(20e6, large), large_b, mb_per_s(20e6, large_b));
  fmt::print("bridge: 200 KB raw answer: custom-scheme stream {:.2f} ms ({:.0f} MB/s), page bridge {:.2f} ms ({:.0f} MB/s)\n",
             small, mb_per_s(200e3, small), small_b, mb_per_s(200e3, small_b));
  fmt::print("bridge: 1000 small JSON calls: custom-scheme fetch {:.0f} ms, page bridge {:.0f} ms ({:.3f} ms a call)\n",
             json * 1000, json_b * 1000, json_b);
  fmt::print("ratio: 20 MB raw answer speed = {:.2f} (goal >= 4)\n", large / large_b);
  fmt::print("ratio: 200 KB raw answer speed = {:.2f} (goal >= 4)\n", small / small_b);
  fmt::print("ratio: 1000 small JSON calls speed = {:.2f} (goal >= 1)\n", json / json_b);
}

gboolean start_measuring(gpointer data) {
  auto& run = *static_cast<Run*>(data);
  const std::string large = run.folder + "/answer-20MB.bin";
  const std::string small = run.folder + "/answer-200KB.bin";
  const std::string body = fmt::format("const large = {}; const small = {}; const rounds = {};\n{}",
                                       nlohmann::json(large).dump(), nlohmann::json(small).dump(), run.rounds, measure);
  webkit_web_view_call_async_javascript_function(
      run.view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer pending) {
        auto& done = *static_cast<Run*>(pending);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (value == nullptr) {
          fmt::print(stderr, "bridge: the measurement failed: {}\n", error ? error->message : "");
        } else {
          char* text = jsc_value_to_json(value, 0);
          report(nlohmann::json::parse(text));
          g_free(text);
          g_object_unref(value);
          done.status = 0;
        }
        gtk_main_quit();
      },
      &run);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: bridge_transport <folder> [rounds]\n", stderr);
    return 2;
  }
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fputs("bridge: no display\n", stderr);
    return 1;
  }
  Run run{argv[1], argc > 2 ? std::atoi(argv[2]) : 5};
  write_file(run.folder + "/answer-20MB.bin", 20'000'000);
  write_file(run.folder + "/answer-200KB.bin", 200'000);

  desktop::App app;
  desktop::BlockingPool pool;
  app.pool = &pool;
  const desktop::CommandTable table(desktop::all_command_rows());
  desktop::Dispatcher dispatcher(table, app, pool);
  page::AppConfig config = page::build_context();
  // The anchor's scheme is the one thing the page may reach beyond its own.
  config.csp = "default-src 'self'; connect-src 'self' vamu-anchor:; img-src 'self' data: blob:";
  desktop::shell::GtkShell shell(app, dispatcher, config);
  app.shell = &shell;
  webkit_web_context_register_uri_scheme(shell.context(), "vamu-anchor", anchor, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(shell.context());
  webkit_security_manager_register_uri_scheme_as_secure(security, "vamu-anchor");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "vamu-anchor");

  if (auto made = shell.make_window({"window-1", "Vamu", "", {}}); !made) {
    fmt::print(stderr, "bridge: {}\n", made.error());
    return 1;
  }
  run.view = shell.any_view();
  g_signal_connect(run.view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_FINISHED) g_timeout_add(500, start_measuring, data);
                   }),
                   &run);
  g_timeout_add_seconds(600, [](gpointer) -> gboolean {
    std::fputs("bridge: the measurement took too long\n", stderr);
    std::_Exit(1);
  }, nullptr);
  gtk_main();
  std::fflush(stdout);
  std::_Exit(run.status);
}
