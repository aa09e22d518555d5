#include "desktop/core/shell/module/gtk_shell.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>

#include "brisol/machine/memory.h"
#include "desktop/core/shell/appearance/window_theme.h"
#include "desktop/core/shell/automation/automation.h"
#include "desktop/core/shell/video/video_surface.h"
#include "desktop/core/shell/web/drawing_choice.h"
#include "desktop/core/shell/web/gl_renderer.h"
#include "desktop/core/shell/web/page_answers.h"
#include "desktop/core/shell/web/page_bridge/bridge_protocol.h"
#include "desktop/core/shell/web/page_scheme.h"
#include "desktop/core/shell/web/web_process_ends.h"
#include "desktop/core/shell/web/web_view_drawing.h"
#include "desktop/core/shell/window/shell_window.h"
#include "desktop/core/start/life_events.h"
#include "desktop/core/start/shell_module.h"
#include "desktop/core/state/app.h"
#include "desktop/core/state/log_buffer.h"
#include "desktop/core/windows/page_memory.h"

namespace desktop {

namespace shell {
namespace {

// Every web process the context starts has the page's memory limit
// (page_memory.h). The engine takes it only as the context is made.
WebKitWebContext* page_context() {
  const WebProcessMemory memory = web_process_memory(brisol::total_memory());
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, memory.limit_mb);
  // Each threshold is checked against the others as they stand, so they are
  // set from the top: the engine's own strict one (0.5) refuses a
  // conservative one at or above it.
  webkit_memory_pressure_settings_set_kill_threshold(settings, memory.kill);
  webkit_memory_pressure_settings_set_strict_threshold(settings, memory.strict);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, memory.conservative);
  webkit_memory_pressure_settings_set_poll_interval(settings, memory.poll_seconds);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                  "memory-pressure-settings", settings, nullptr));
  g_object_unref(data);
  webkit_memory_pressure_settings_free(settings);
  process_log().start_line(
      fmt::format("window: a page's web process may take {} MiB, and is ended past it", memory.limit_mb));
  return context;
}

// The page bridge is a web-process extension in a folder of its own beside
// the window module: WebKit loads every module it finds there.
std::string web_extensions_folder() {
  auto folders = module_folders();
  if (!folders) return {};
  return folders->web_extensions.string();
}

}  // namespace

GtkShell::GtkShell(App& app, Dispatcher& dispatcher, const page::AppConfig& config)
    : app_(app), dispatcher_(dispatcher), config_(config) {
  // Before the first web view starts its web process, which inherits the
  // environment.
  const std::string renderer = gl_renderer();
  const Drawing drawing = drawing_for(renderer);
  process_log().start_line(drawing_line(renderer, drawing));
  if (drawing == Drawing::Cpu) draw_with_the_cpu();
  // The media library's GPU output would draw through the same renderer.
  app_.players->window_video.store(drawing == Drawing::Cpu ? WindowVideo::X11 : WindowVideo::GpuThenX11);
  // Nothing the page does is kept on disk by the web engine, nor in its
  // memory cache once the page has let go of it: the page is one document
  // that loads a great many large pictures once each, which a browser's
  // cache model keeps for a return that never comes.
  context_ = page_context();
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_page_scheme(*this);
  const std::string extensions = web_extensions_folder();
  webkit_web_context_set_web_extensions_directory(context_, extensions.c_str());
  g_signal_connect(
      context_, "initialize-web-extensions", G_CALLBACK(+[](WebKitWebContext* context, gpointer data) {
        auto* shell = static_cast<GtkShell*>(data);
        GVariantDict dict;
        g_variant_dict_init(&dict, nullptr);
        const std::string label = shell->last_label_.empty() ? "window-1" : shell->last_label_;
        g_variant_dict_insert(&dict, "label", "s", label.c_str());
        webkit_web_context_set_web_extensions_initialization_user_data(context, g_variant_dict_end(&dict));
      }),
      this);
  automation_ = allow_automation(*this);
  theme_ = std::make_unique<WindowTheme>();
  keep_x_error_handler();
}

GtkShell::~GtkShell() = default;

void GtkShell::emit(const std::string& label, std::string_view event, std::string payload_json) {
  on_main_thread([this, label, event = std::string(event), payload = std::move(payload_json)] {
    ShellWindow* window = window_named(label);
    if (window == nullptr) return;
    WebKitUserMessage* message =
        webkit_user_message_new(shell_protocol::event, g_variant_new("(ss)", event.c_str(), payload.c_str()));
    webkit_web_view_send_message_to_page(window->view, message, nullptr, nullptr, nullptr);
  });
}

void GtkShell::exit(int code) {
  on_main_thread([this, code] { finish(code); });
}

plim::Result<void> GtkShell::make_window(const WindowSpec& wanted) {
  if (g_main_context_is_owner(g_main_context_default())) return build_window(wanted);
  auto built = std::make_shared<std::promise<plim::Result<void>>>();
  auto future = built->get_future();
  on_main_thread([this, wanted, built] { built->set_value(build_window(wanted)); });
  return future.get();
}

bool GtkShell::has_window() { return !windows_.empty(); }

plim::Result<std::string> GtkShell::engine_version() {
  return fmt::format("{}.{}.{}", webkit_get_major_version(), webkit_get_minor_version(),
                     webkit_get_micro_version());
}

plim::Result<void> GtkShell::build_window(const WindowSpec& wanted) {
  last_label_ = wanted.label;
  auto built = shell::build_window(*this, wanted);
  if (!built) return plim::failure(built.error());
  windows_[wanted.label] = *built;
  ever_had_window_ = true;
  watch_page_answers(*this, wanted.label);
  return {};
}

const ShellWindow* GtkShell::window_of(WebKitWebView* view, std::string* label) const {
  for (const auto& [name, window] : windows_) {
    if (window.view == view) {
      if (label != nullptr) *label = name;
      return &window;
    }
  }
  return nullptr;
}

ShellWindow* GtkShell::window_named(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : &it->second;
}

WebKitWebView* GtkShell::any_view() const {
  return windows_.empty() ? nullptr : windows_.begin()->second.view;
}

std::vector<std::string> GtkShell::labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, window] : windows_) labels.push_back(label);
  return labels;
}

// Called while the window's view still stands (its children go after the
// destroy handlers).
void GtkShell::window_destroyed(const std::string& label) {
  if (ShellWindow* window = window_named(label)) {
    stop_watching_page_answers(*window);
    stop_restarting(*window);
    end_web_process(*window);
  }
  windows_.erase(label);
  if (windows_.empty() && ever_had_window_) finish(0);
}

// Exit requested and exit: the held files, then the log, each pass writing
// what was held or logged since the last. Then the web processes end and
// the process ends without the web engine's teardown, which has nothing
// left to keep.
void GtkShell::finish(int code) {
  if (finishing_) return;
  finishing_ = true;
  exit_steps(app_);
  exit_steps(app_);
  for (auto& [label, window] : windows_) end_web_process(window);
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

// A web process that is busy (a huge drawing, a long script) would not see
// the program go for as long as it stays busy: it is ended, not asked. By
// now its page has had its say: its own close hands its log lines down
// before it asks to close, and a close from outside waits for them.
void end_web_process(ShellWindow& window) {
  if (window.view != nullptr) webkit_web_view_terminate_web_process(window.view);
}

}  // namespace shell
}  // namespace desktop
