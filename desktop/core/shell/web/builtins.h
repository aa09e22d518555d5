#pragma once
// The shell's own operations that the page uses beside the program's
// commands: window operations, known folders. Each acts on the calling
// window alone; only windows of the program ("window-" labels) may use them.

#include <string>

#include "desktop/core/dispatch/answer.h"

namespace desktop::shell {

class GtkShell;

Answer run_builtin(GtkShell& shell, const std::string& label, const std::string& name, const std::string& args_json);

}  // namespace desktop::shell
