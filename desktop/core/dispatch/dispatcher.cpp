/*
 * Turns an invocation into one handler run and one answer. Sync rows run on the caller's thread,
 * and what they throw leaves invoke. Async rows run on the pool inside run_guarded, which makes a
 * failure answer of a throw.
 */
#include "desktop/core/dispatch/dispatcher.h"

#include <cstdlib>
#include <exception>
#include <new>

#include <fmt/format.h>

#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/state/app.h"
#include "plim/panic.h"

namespace desktop {
namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

// Runs the work of an async command and turns a panic into its answer.
Answer run_guarded(const CommandRow& row, Call& call, std::uint64_t task) {
  try {
    return row.handler(call);
  } catch (const std::bad_alloc&) {
    // Out of memory is not a panic to answer: the process cannot go on.
    std::abort();
  } catch (const plim::Panic& panic) {
    // The hook is not run again here, so one panic is reported once.
    return answer_failure(panicked_text(task, panic.has_text ? &panic.message : nullptr));
  } catch (const std::exception& error) {
    // A library's exception is a panic too; it has not been through the hook.
    const std::string message = error.what();
    plim::run_panic_hook(fmt::format("{}:0", row.name), message);
    return answer_failure(panicked_text(task, &message));
  } catch (...) {
    plim::run_panic_hook(fmt::format("{}:0", row.name), "");
    return answer_failure(panicked_text(task, nullptr));
  }
}

}  // namespace

std::string panicked_text(std::uint64_t task, const std::string* message) {
  if (message == nullptr) return fmt::format("the command panicked: task {} panicked", task);
  return fmt::format("the command panicked: task {} panicked with message {}", task, quoted(*message));
}

Dispatcher::Dispatcher(const CommandTable& table, App& app, BlockingPool& pool)
    : table_(table), app_(app), pool_(pool) {}

bool Dispatcher::invoke(Invocation invocation) {
  const CommandRow* row = table_.find(invocation.name);
  if (row == nullptr) return false;
  if (row->runs == Runs::Sync) {
    // The Call keeps only a view of the command name, so it is given the row's, which lives in the
    // table, and not the invocation's.
    Call call(row->name, invocation.args_json, std::move(invocation.window), &app_);
    Answer answer = row->handler(call);
    invocation.answer(std::move(answer));
    return true;
  }
  // Only async work takes a number; fetch_add gives the value before the increment, so the first
  // task is 1.
  const std::uint64_t task = next_task_.fetch_add(1);
  // The work holds plain pointers to the row and the App, so the table and the App must outlive
  // whatever is queued. It is mutable because the window label is moved out of the captured
  // invocation.
  pool_.submit([row, task, app = &app_, invocation = std::move(invocation)]() mutable {
    Call call(row->name, invocation.args_json, std::move(invocation.window), app);
    Answer answer = run_guarded(*row, call, task);
    invocation.answer(std::move(answer));
  });
  return true;
}

}  // namespace desktop
