#pragma once
// The command table: every named command the page can invoke, each with how
// it runs and its handler. Command modules keep their own rows next to their
// code (`disk_commands()` in disk_commands.cpp, and so on);
// commands/command_list.cpp gathers them into the one table.
//
// Handlers all have one shape: they take their arguments from the Call, and
// answer a value, raw bytes or a failure text. A handler never throws for a
// failure; a throw is a panic (see plim/panic.h).

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "desktop/core/dispatch/answer.h"
#include "desktop/core/dispatch/call.h"

namespace desktop {

enum class Runs {
  Sync,   // on the main thread, answered before the dispatcher returns
  Async,  // on the blocking pool, answered when the work ends
};

using Handler = Answer (*)(Call&);

struct CommandRow {
  std::string_view name;
  Runs runs;
  Handler handler;
};

class CommandTable {
 public:
  explicit CommandTable(std::vector<CommandRow> rows);

  // Byte-for-byte, case-sensitive; allocates nothing.
  const CommandRow* find(std::string_view name) const;

  std::span<const CommandRow> rows() const { return rows_; }

 private:
  static constexpr std::size_t longest = 48;
  std::vector<CommandRow> rows_;
  // rows_ indices grouped by name length: [first, end) into by_length_order_.
  std::array<std::pair<std::uint16_t, std::uint16_t>, longest + 1> by_length_{};
  std::vector<std::uint16_t> by_length_order_;
};

}  // namespace desktop
