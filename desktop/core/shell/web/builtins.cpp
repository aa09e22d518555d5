#include "desktop/core/shell/web/builtins.h"

#include <nlohmann/json.hpp>

#include "desktop/core/shell/module/gtk_shell.h"
#include "desktop/core/shell/window/operation_arguments.h"
#include "desktop/core/shell/window/operations.h"
#include "plim/json_text.h"

namespace desktop::shell {
namespace {

using namespace operations;

// The shell layer's own name and version: the window module and the
// product it ships with.
Answer app_shell_version(GtkShell& shell, const std::string&, ShellWindow&, const nlohmann::json&) {
  return answer_json({{"name", "vamu-shell"}, {"version", shell.config().version}});
}

// For the end-to-end tests alone: the shell sends the page an event, the
// way the core's events reach it.
Answer automation_emit(GtkShell& shell, const std::string& label, ShellWindow&, const nlohmann::json& args) {
  if (!shell.automation()) return answer_failure("shell: there is no operation named automation.emit");
  if (!args.contains("event") || !args["event"].is_string() || !args.contains("payload")) {
    return answer_failure("shell: automation.emit takes an event name and a payload");
  }
  shell.emit(label, args["event"].get<std::string>(), plim::json_dump(args["payload"]));
  return answer_null();
}

// Where the page stands, kept for a page that starts again in the window
// after its web process ended.
Answer page_keep_place(GtkShell&, const std::string&, ShellWindow& window, const nlohmann::json& args) {
  auto kept = keep_page_place(window.place, args);
  if (!kept) return answer_failure(std::move(kept.error()));
  return answer_null();
}

Answer page_kept_place(GtkShell&, const std::string&, ShellWindow& window, const nlohmann::json&) {
  return answer_json_text(kept_page_place(window.place));
}

// Which pictures the page hands to its engine and which are drawn
// (page_pictures.h); answered once the window has them, so that the page
// hands the engine nothing the core has not heard of.
Answer page_pictures(GtkShell&, const std::string&, ShellWindow& window, const nlohmann::json& args) {
  auto noted = note_page_pictures(window.pictures, args);
  if (!noted) return answer_failure(std::move(noted.error()));
  return answer_null();
}

// The pictures the engine ended on, for a page that starts again.
Answer page_suspects(GtkShell&, const std::string&, ShellWindow& window, const nlohmann::json&) {
  return answer_json_text(page_suspects_json(window.pictures));
}

struct BuiltinRow {
  const char* name;
  Operation run;
};

// Every operation the page may use of the shell, and no more.
constexpr BuiltinRow builtins[] = {
    {"window.set_title", window_set_title},
    {"window.set_decorations", window_set_decorations},
    {"window.show", window_show},
    {"window.hide", window_hide},
    {"window.close", window_close},
    {"window.maximize", window_maximize},
    {"window.unmaximize", window_unmaximize},
    {"window.toggle_maximize", window_toggle_maximize},
    {"window.minimize", window_minimize},
    {"window.states", window_states},
    {"window.scale_factor", window_scale_factor},
    {"window.set_theme", window_set_theme},
    {"window.current_monitor", window_current_monitor},
    {"window.primary_monitor", window_primary_monitor},
    {"window.cursor_position", window_cursor_position},
    {"window.start_dragging", window_start_dragging},
    {"webview.set_focus", webview_set_focus},
    {"path.home", path_home},
    {"path.known_folder", path_known_folder},
    {"app.shell_version", app_shell_version},
    {"page.keep_place", page_keep_place},
    {"page.kept_place", page_kept_place},
    {"page.pictures", page_pictures},
    {"page.suspects", page_suspects},
    {"automation.emit", automation_emit},
};

}  // namespace

Answer run_builtin(GtkShell& shell, const std::string& label, const std::string& name,
                   const std::string& args_json) {
  if (!label.starts_with("window-"))
    return answer_failure("shell: this window may use none of the shell's own operations");
  ShellWindow* window = shell.window_named(label);
  if (window == nullptr) return answer_failure("shell: the calling window is gone");
  for (const BuiltinRow& row : builtins) {
    if (name != row.name) continue;
    auto args = operation_arguments(name, args_json);
    if (!args) return answer_failure(std::move(args.error()));
    return row.run(shell, label, *window, *args);
  }
  return answer_failure("shell: there is no operation named " + name);
}

}  // namespace desktop::shell
