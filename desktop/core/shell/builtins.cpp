#include "desktop/core/shell/builtins.h"

#include <nlohmann/json.hpp>

#include "desktop/core/shell/gtk_shell.h"

namespace desktop::shell {
namespace {

using Builtin = Answer (*)(GtkShell&, const std::string& label, ShellWindow&, const std::string& args_json);

Answer window_show(GtkShell&, const std::string&, ShellWindow& window, const std::string&) {
  gtk_widget_show(window.window);
  gtk_window_present(GTK_WINDOW(window.window));
  return answer_null();
}

Answer window_hide(GtkShell&, const std::string&, ShellWindow& window, const std::string&) {
  gtk_widget_hide(window.window);
  return answer_null();
}

Answer path_home(GtkShell&, const std::string&, ShellWindow&, const std::string&) {
  return answer_json(std::string(g_get_home_dir()));
}

// For the end-to-end tests alone: the shell sends the page an event, the
// way the core's events reach it.
Answer automation_emit(GtkShell& shell, const std::string& label, ShellWindow&, const std::string& args_json) {
  if (!shell.automation()) return answer_failure("shell: there is no operation named automation.emit");
  const auto args = nlohmann::json::parse(args_json, nullptr, false);
  if (!args.is_object() || !args.contains("event") || !args["event"].is_string() || !args.contains("payload")) {
    return answer_failure("shell: automation.emit takes an event name and a payload");
  }
  shell.emit(label, args["event"].get<std::string>(), args["payload"].dump());
  return answer_null();
}

struct BuiltinRow {
  const char* name;
  Builtin run;
};

constexpr BuiltinRow builtins[] = {
    {"window.show", window_show},
    {"window.hide", window_hide},
    {"path.home", path_home},
    {"automation.emit", automation_emit},
};

}  // namespace

Answer run_builtin(GtkShell& shell, const std::string& label, const std::string& name, const std::string& args_json) {
  if (!label.starts_with("window-")) return answer_failure("shell: this window may use none of the shell's own operations");
  ShellWindow* window = shell.window_named(label);
  if (window == nullptr) return answer_failure("shell: the calling window is gone");
  for (const BuiltinRow& row : builtins) {
    if (name == row.name) return row.run(shell, label, *window, args_json);
  }
  return answer_failure("shell: there is no operation named " + name);
}

}  // namespace desktop::shell
