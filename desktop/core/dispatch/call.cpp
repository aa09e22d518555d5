/*
 * Parses a command's arguments once and hands them out by key, checked against the type asked for.
 * The readers fetch their value through take, which answers null once failure_ is set, so later
 * reads give defaults and the first problem is the one reported. Values are checked strictly: a
 * number is no text and 1 is no boolean.
 */
#include "desktop/core/dispatch/call.h"

#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "plim/json_read.h"

namespace desktop {
namespace {

// Text over 60 bytes becomes its first 57 and three dots, 60 in all. The replace handler keeps
// dump from throwing on bytes that are not UTF-8, which a path may hold.
std::string shown(const nlohmann::json& value) {
  std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  return text;
}

}  // namespace

Call::Call(std::string_view command, std::string_view args_json, std::string window, App* app)
    : command_(command), window_(std::move(window)), app_(app) {
  // The keys of each argument's own object, to find one given twice.
  std::string argument;
  std::unordered_set<std::string> seen;
  // Depth 1 is an argument's name and depth 2 a key inside its object. For {"frame":{"x":1,"x":2}}
  // the second x is recorded under frame. Clearing the set at each new argument lets two arguments
  // share field names.
  const auto watch = [&](int depth, const std::string& key) {
    if (depth == 1) {
      argument = key;
      seen.clear();
    } else if (depth == 2 && !seen.insert(key).second) {
      repeated_keys_[argument].push_back(key);
    }
  };
  // A path's bytes that are not UTF-8 come as their escapes (plim/byte_escapes.h).
  auto parsed = plim::read_json(args_json, watch);
  // args_ stays null here, and the failure set below makes take return before it looks into it.
  if (!parsed || !parsed->is_object()) {
    failure_ = fmt::format("command {}: the arguments are not a JSON object", command_);
  } else {
    args_ = std::move(*parsed);
  }
}

// The pointer leads into args_, so it is good only while this Call lives.
const nlohmann::json* Call::take(std::string_view key) {
  if (failure_) return nullptr;
  auto found = args_.find(key);
  if (found == args_.end()) {
    failure_ = fmt::format("command {}: the argument {} is missing", command_, key);
    return nullptr;
  }
  return &*found;
}

// Answers the first repeated key that is also listed in fields. Repeats of unlisted keys pass, and
// an empty list refuses nothing.
std::optional<std::string> Call::repeated_field(std::string_view key,
                                               std::span<const std::string_view> fields) const {
  auto found = repeated_keys_.find(key);
  if (found == repeated_keys_.end()) return std::nullopt;
  for (const std::string& repeated : found->second) {
    for (std::string_view field : fields) {
      if (repeated == field) return repeated;
    }
  }
  return std::nullopt;
}

void Call::refuse(std::string_view key, std::string_view problem) {
  failure_ = fmt::format("command {}: the argument {} {}", command_, key, problem);
}

void Call::refuse_value(std::string_view key, std::string_view wanted,
                        const nlohmann::json& value) {
  refuse(key, fmt::format("must be {}, not {}", wanted, shown(value)));
}

std::string Call::text(std::string_view key) {
  const nlohmann::json* v = take(key);
  if (v == nullptr) return {};
  if (!v->is_string()) {
    refuse_value(key, "a text", *v);
    return {};
  }
  return v->get<std::string>();
}

std::optional<std::string> Call::optional_text(std::string_view key) {
  // Only an absent key counts as left out; a key present with null goes on to text and is refused.
  if (failure_ || !args_.contains(key)) return std::nullopt;
  return text(key);
}

bool Call::boolean(std::string_view key) {
  const nlohmann::json* v = take(key);
  if (v == nullptr) return false;
  if (!v->is_boolean()) {
    refuse_value(key, "true or false", *v);
    return false;
  }
  return v->get<bool>();
}

std::int32_t Call::signed32(std::string_view key) {
  const nlohmann::json* v = take(key);
  if (v == nullptr) return 0;
  constexpr auto low = std::numeric_limits<std::int32_t>::min();
  constexpr auto high = std::numeric_limits<std::int32_t>::max();
  // The JSON library keeps signed and unsigned whole numbers apart, so both are tried: 7 is taken
  // here and -5 below. 2147483648 is too large here, is skipped below as unsigned, and ends in the
  // refusal, as does 1.5.
  if (v->is_number_unsigned() && v->get<std::uint64_t>() <= static_cast<std::uint64_t>(high)) {
    return static_cast<std::int32_t>(v->get<std::uint64_t>());
  }
  if (v->is_number_integer() && !v->is_number_unsigned()) {
    const auto n = v->get<std::int64_t>();
    if (n >= low && n <= high) return static_cast<std::int32_t>(n);
  }
  refuse_value(key, "a signed 32-bit whole number", *v);
  return 0;
}

std::uint32_t Call::unsigned32(std::string_view key) {
  const nlohmann::json* v = take(key);
  if (v == nullptr) return 0;
  // 4294967295 is the largest value taken. A negative number is not stored as unsigned, so -1 is
  // refused without a cast that would wrap it.
  if (v->is_number_unsigned() && v->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
    return static_cast<std::uint32_t>(v->get<std::uint64_t>());
  }
  refuse_value(key, "an unsigned 32-bit whole number", *v);
  return 0;
}

double Call::number(std::string_view key) {
  const nlohmann::json* v = take(key);
  if (v == nullptr) return 0;
  // Whole numbers count too: 1 is read as 1.0.
  if (!v->is_number()) {
    refuse_value(key, "a number", *v);
    return 0;
  }
  return v->get<double>();
}

std::optional<double> Call::optional_number(std::string_view key) {
  if (failure_ || !args_.contains(key)) return std::nullopt;
  return number(key);
}

std::vector<std::string> Call::texts(std::string_view key) {
  const nlohmann::json* v = take(key);
  if (v == nullptr) return {};
  std::vector<std::string> out;
  if (v->is_array()) {
    out.reserve(v->size());
    for (const auto& item : *v) {
      // One wrong item refuses the whole list; the texts gathered so far are dropped.
      if (!item.is_string()) {
        refuse_value(key, "a list of texts", *v);
        return {};
      }
      out.push_back(item.get<std::string>());
    }
    return out;
  }
  refuse_value(key, "a list of texts", *v);
  return {};
}

std::vector<std::pair<std::string, std::string>> Call::pairs(std::string_view key) {
  const nlohmann::json* v = take(key);
  if (v == nullptr) return {};
  std::vector<std::pair<std::string, std::string>> out;
  if (v->is_array()) {
    for (const auto& item : *v) {
      // The size is tested first because indexing a constant JSON array past its end is undefined.
      if (!item.is_array() || item.size() != 2 || !item[0].is_string() || !item[1].is_string()) {
        refuse_value(key, "a list of pairs of texts", *v);
        return {};
      }
      out.emplace_back(item[0].get<std::string>(), item[1].get<std::string>());
    }
    return out;
  }
  refuse_value(key, "a list of pairs of texts", *v);
  return {};
}

std::string Call::byte_values(std::string_view key) {
  const nlohmann::json* v = take(key);
  if (v == nullptr) return {};
  if (!v->is_array()) {
    refuse_value(key, "a list of byte values", *v);
    return {};
  }
  std::string out;
  out.reserve(v->size());
  for (const auto& item : *v) {
    if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255) {
      // Shows the one bad item instead of the list: [1,256] gives "not one of 256".
      refuse(key, fmt::format("must be a list of byte values (0 to 255), not one of {}", shown(item)));
      return {};
    }
    // Zero is a valid byte, so the result may hold NULs and must be used by its length.
    out.push_back(static_cast<char>(item.get<std::uint64_t>()));
  }
  return out;
}

const std::string& Call::window() {
  // An earlier argument failure is kept, so a handler that wants the missing window reported first
  // must ask for it first.
  if (!failure_ && window_.empty()) {
    failure_ = fmt::format("command {}: the calling web view has no window", command_);
  }
  return window_;
}

}  // namespace desktop
