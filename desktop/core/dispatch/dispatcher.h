#pragma once
// The dispatch room (desktop/core/dispatch): how a page's invocation becomes
// a handler's answer. The command table (command_table.h), the Call and its
// argument readers (call.h), the answers (answer.h), the dispatcher here and
// the blocking pool (blocking_pool.h). It knows no command: the commands room
// fills the table.
//
// The command dispatcher: every invocation from a page comes through here on
// the main thread.
//
// An Invocation carries the command name, its arguments as JSON text, the
// calling window's label and the way to answer it once. For a name in the
// table the dispatcher answers exactly once: a sync command before `invoke`
// returns, an async one from a pool thread when its work ends (the shell
// carries that answer to the main thread). A name not in the table gets no
// answer and `invoke` answers false; the shell then fails the invocation.
//
// A panic in async work answers "the command panicked: task N panicked with
// message \"...\"" and the process goes on. A panic in a sync command leaves
// `invoke` as the Panic itself: on the main thread it ends the process.

#include <atomic>
#include <functional>
#include <string>

#include "desktop/core/dispatch/answer.h"
#include "desktop/core/dispatch/command_table.h"

namespace desktop {

struct App;
class BlockingPool;

struct Invocation {
  std::string name;
  std::string args_json;  // a JSON object
  std::string window;     // the calling window's label; empty without one
  std::function<void(Answer)> answer;
};

class Dispatcher {
 public:
  Dispatcher(const CommandTable& table, App& app, BlockingPool& pool);

  bool invoke(Invocation invocation);

 private:
  const CommandTable& table_;
  App& app_;
  BlockingPool& pool_;
  std::atomic<std::uint64_t> next_task_{1};
};

// "the command panicked: task 7 panicked with message \"...\"", the message
// quoted with the usual escapes; without a text: "... task 7 panicked".
std::string panicked_text(std::uint64_t task, const std::string* message);

}  // namespace desktop
