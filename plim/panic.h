#pragma once
// Panics: the fatal failure of a broken precondition or invariant.
//
// `panic` hands "file:line" and the message to the installed hook and then
// throws `Panic`. Where a panic ends depends on the thread:
// - in an asynchronous command, the blocking pool catches it and the command
//   answers "the command panicked: task N panicked with message \"...\"";
// - on the main thread or during start-up, the shell's callback trampolines
//   catch it and end the process with exit code 101.
// No `Panic` may unwind through a C callback: every callback from GLib, GTK,
// WebKit or libmpv catches everything at its edge.
//
// The hook is process-wide: the window role installs one that also writes
// the line into the log; the default writes the platform's report on
// standard error. Hooks run on the panicking thread and must not panic.

#include <functional>
#include <source_location>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace plim {

struct Panic {
  std::string message;
  bool has_text = true;  // false for a failure whose payload is not text
};

// location: "file:line"; message: the panic's text (empty when it has none).
using PanicHook = std::function<void(std::string_view location, std::string_view message)>;

// Installs a hook and answers the one it replaces (to be chained).
PanicHook set_panic_hook(PanicHook hook);

// The default hook: the platform's report on standard error.
void report_panic(std::string_view location, std::string_view message);

// Runs the installed hook without throwing (for failures caught at a boundary
// that were not panics of ours, such as a std::exception from a library).
void run_panic_hook(std::string_view location, std::string_view message);

[[noreturn]] void panic(std::string message,
                        std::source_location where = std::source_location::current());

// "file:line" of a source location, the file name as the compiler gave it.
std::string location_text(const std::source_location& where);

}  // namespace plim
