/*
 * Sorts row indices into groups by name length once, so that a lookup compares only names as long
 * as the one asked for. Empty, overlong or repeated names panic at construction.
 */
#include "desktop/core/dispatch/command_table.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "plim/panic.h"

namespace desktop {

CommandTable::CommandTable(std::vector<CommandRow> rows) : rows_(std::move(rows)) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const auto& name = rows_[i].name;
    if (name.empty() || name.size() > longest) plim::panic(fmt::format("a command name of {} bytes", name.size()));
    for (std::size_t j = 0; j < i; ++j) {
      if (rows_[j].name == name) plim::panic(fmt::format("the command {} is in the table twice", name));
    }
  }
  for (std::size_t length = 0; length <= longest; ++length) {
    const auto first = static_cast<std::uint16_t>(by_length_order_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].name.size() == length) by_length_order_.push_back(static_cast<std::uint16_t>(i));
    }
    // Names of lengths 2, 3 and 2 give the order 0, 2, 1: length 2 gets [0, 2) and length 3 gets
    // [2, 3).
    by_length_[length] = {first, static_cast<std::uint16_t>(by_length_order_.size())};
  }
}

const CommandRow* CommandTable::find(std::string_view name) const {
  // Keeps the index into by_length_ in range.
  if (name.size() > longest) return nullptr;
  const auto [first, end] = by_length_[name.size()];
  for (std::uint16_t k = first; k < end; ++k) {
    const CommandRow& row = rows_[by_length_order_[k]];
    // Both names have the same length here, so this compares them whole.
    if (std::memcmp(row.name.data(), name.data(), name.size()) == 0) return &row;
  }
  return nullptr;
}

}  // namespace desktop
