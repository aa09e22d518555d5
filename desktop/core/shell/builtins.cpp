#include "desktop/core/shell/builtins.h"

#include "desktop/core/shell/gtk_shell.h"

namespace desktop::shell {
namespace {

using Builtin = Answer (*)(GtkShell&, ShellWindow&);

Answer window_show(GtkShell&, ShellWindow& window) {
  gtk_widget_show(window.window);
  gtk_window_present(GTK_WINDOW(window.window));
  return answer_null();
}

Answer path_home(GtkShell&, ShellWindow&) { return answer_json(std::string(g_get_home_dir())); }

struct BuiltinRow {
  const char* name;
  Builtin run;
};

constexpr BuiltinRow builtins[] = {
    {"window.show", window_show},
    {"path.home", path_home},
};

}  // namespace

Answer run_builtin(GtkShell& shell, const std::string& label, const std::string& name, const std::string&) {
  if (!label.starts_with("window-")) return answer_failure("shell: this window may use none of the shell's own operations");
  ShellWindow* window = shell.window_named(label);
  if (window == nullptr) return answer_failure("shell: the calling window is gone");
  for (const BuiltinRow& row : builtins) {
    if (name == row.name) return row.run(shell, *window);
  }
  return answer_failure("shell: there is no operation named " + name);
}

}  // namespace desktop::shell
