/*
 * Holds the process-wide panic hook and runs it before a panic is thrown. Swapping and copying the
 * hook happen under one mutex, but the hook itself runs outside it.
 */
#include "plim/panic.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace plim {
namespace {

std::mutex& hook_lock() {
  static std::mutex lock;
  return lock;
}

// Starts as the default reporter; hold hook_lock around each use of the reference.
PanicHook& installed_hook() {
  static PanicHook hook = report_panic;
  return hook;
}

}  // namespace

PanicHook set_panic_hook(PanicHook hook) {
  std::lock_guard guard(hook_lock());
  return std::exchange(installed_hook(), std::move(hook));
}

void report_panic(std::string_view location, std::string_view message) {
  std::string line = fmt::format("vamu panicked at {}:\n{}\n", location, message);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void run_panic_hook(std::string_view location, std::string_view message) {
  // Calling a copy after the lock is released lets a hook install another one without deadlock.
  PanicHook hook;
  {
    std::lock_guard guard(hook_lock());
    hook = installed_hook();
  }
  if (hook) {
    try {
      hook(location, message);
    } catch (...) {
      // A hook that fails must not turn one panic into two.
    }
  }
}

std::string location_text(const std::source_location& where) {
  return fmt::format("{}:{}", where.file_name(), where.line());
}

void panic(std::string message, std::source_location where) {
  // The hook must see the message before it is moved into the exception.
  run_panic_hook(location_text(where), message);
  throw Panic{std::move(message), true};
}

}  // namespace plim
