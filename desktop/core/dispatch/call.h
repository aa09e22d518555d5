#pragma once
// One command's view of its invocation: the arguments taken by key in the
// order the command lists them, the calling window and the state objects.
//
// Taking an argument that is missing or does not convert records the shell's
// argument failure (it names the key and the command) and answers a default;
// every later take then does nothing. A handler takes all its arguments, asks
// `ok()`, and answers `refusal()` when one failed, before any work runs.
//
// A Call is used on one thread at a time: the main thread for sync commands,
// a pool thread for async ones.

#include <cstdint>
#include <span>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/core/dispatch/answer.h"
#include "plim/result.h"

namespace desktop {

struct App;

class Call {
 public:
  Call(std::string_view command, std::string_view args_json, std::string window, App* app);

  std::string text(std::string_view key);
  // A text the caller may leave out: nothing when the key is absent.
  std::optional<std::string> optional_text(std::string_view key);
  bool boolean(std::string_view key);
  std::int32_t signed32(std::string_view key);
  std::uint32_t unsigned32(std::string_view key);
  double number(std::string_view key);
  // A number the caller may leave out: nothing when the key is absent.
  std::optional<double> optional_number(std::string_view key);
  std::vector<std::string> texts(std::string_view key);
  std::vector<std::pair<std::string, std::string>> pairs(std::string_view key);
  std::string byte_values(std::string_view key);  // numbers 0..255 as bytes

  // A record of the owning module: `parse` answers the record or what is
  // wrong with the value ("must be ..."). A field of `fields` given twice in
  // the value's object is refused, which parsing the arguments as a whole
  // would otherwise fold into one.
  template <class Record>
  Record record(std::string_view key, plim::Result<Record> (*parse)(const nlohmann::json&),
                std::span<const std::string_view> fields = {}) {
    const nlohmann::json* value = take(key);
    if (value == nullptr) return Record{};
    if (auto repeated = repeated_field(key, fields)) {
      refuse(key, "has the field " + *repeated + " twice");
      return Record{};
    }
    auto parsed = parse(*value);
    if (!parsed) {
      refuse(key, parsed.error());
      return Record{};
    }
    return std::move(*parsed);
  }

  // The calling window's label; a call from a web view without a window is
  // refused like a bad argument.
  const std::string& window();

  bool ok() const { return !failure_.has_value(); }
  Answer refusal() const { return answer_failure(failure_.value_or("")); }

  std::string_view command() const { return command_; }
  App& app() { return *app_; }

 private:
  const nlohmann::json* take(std::string_view key);
  void refuse(std::string_view key, std::string_view problem);
  std::optional<std::string> repeated_field(std::string_view key, std::span<const std::string_view> fields) const;
  void refuse_value(std::string_view key, std::string_view wanted, const nlohmann::json& value);

  std::string_view command_;
  nlohmann::json args_;
  std::string window_;
  App* app_;
  std::optional<std::string> failure_;
  // Each argument's keys given twice in its own object, in the order found.
  std::map<std::string, std::vector<std::string>, std::less<>> repeated_keys_;
};

}  // namespace desktop
