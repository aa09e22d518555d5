#pragma once
// The shell's own operations, one function each, in the table of
// builtins.cpp. Each acts on the calling window alone, on the main thread,
// with its arguments already read as a JSON object, and answers null, a
// value, or the failure text ("shell: ...").

#include <nlohmann/json.hpp>
#include <string>

#include "desktop/core/dispatch/answer.h"

namespace desktop::shell {

class GtkShell;
struct ShellWindow;

namespace operations {

using Operation = Answer (*)(GtkShell&, const std::string& label, ShellWindow&, const nlohmann::json& args);

// window_actions.cpp
Answer window_set_title(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&);
Answer window_set_decorations(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&);
Answer window_show(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&);
Answer window_hide(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&);
Answer window_close(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&);
Answer window_maximize(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&);
Answer window_unmaximize(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&);
Answer window_toggle_maximize(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&);
Answer window_minimize(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&);
Answer window_start_dragging(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&);
Answer webview_set_focus(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&);

// window_states.cpp
Answer window_states(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&);
Answer window_scale_factor(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&);

// window_theme.cpp
Answer window_set_theme(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&);

// monitors.cpp
Answer window_current_monitor(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&);
Answer window_primary_monitor(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&);
Answer window_cursor_position(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&);

// known_folders.cpp
Answer path_home(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&);
Answer path_known_folder(GtkShell&, const std::string&, ShellWindow&, const nlohmann::json&);

}  // namespace operations
}  // namespace desktop::shell
