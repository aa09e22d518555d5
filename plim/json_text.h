#pragma once
// JSON text with fixed number forms and member order, for the records that
// other programs read back: the scout's Tip and the inventory's lines.
//
// Doubles are written with the fewest significant digits that read back as
// the same value: plainly, with ".0" after a whole number, when the magnitude
// is at least 1e-5 and below 1e16 (12.5, 10.0, 0.00001); otherwise as the
// first digit, a point and the other digits (no point for one digit), "e",
// the exponent's sign and its digits (1e+16, 1.5e-7). Zero is 0.0. A value
// that is not finite is written as null. Integers are written in decimal.
//
// Strings escape the quotation mark, the backslash and the characters below
// 0x20 (\b \t \n \f \r, else \u00xx); valid UTF-8 is written as it stands,
// and each byte that is not part of it as \udc80 to \udcff (byte_escapes.h),
// so that a name that is not UTF-8 reads back as its own bytes.
//
// A JsonWriter appends to a string it borrows; beyond that string's growth it
// keeps one byte per level of nesting.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace plim {

enum class JsonLayout {
  Compact,   // no whitespace between tokens
  Indented,  // one member or element a line, two spaces a level, ": " after keys
};

// The text of one double in the forms above.
std::string json_number(double value);
// Appends the same text without allocating beyond `out`'s growth.
void append_json_number(std::string& out, double value);
void append_json_string(std::string& out, std::string_view text);

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out, JsonLayout layout = JsonLayout::Compact) : out_(out), layout_(layout) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The key of the next member of the open object.
  void key(std::string_view name);

  void null();
  void boolean(bool value);
  void unsigned_number(std::uint64_t value);
  void signed_number(std::int64_t value);
  void number(double value);
  void text(std::string_view value);

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void new_line();

  std::string& out_;
  JsonLayout layout_;
  std::size_t depth_ = 0;
  std::string has_items_;  // per open level: something was written inside
  bool after_key_ = false;
};

// A JSON value written with these forms; objects keep the value's own member
// order (sorted by key bytes for nlohmann::json, insertion for ordered_json).
std::string json_text(const nlohmann::json& value, JsonLayout layout = JsonLayout::Compact);
std::string json_text(const nlohmann::ordered_json& value, JsonLayout layout = JsonLayout::Compact);

// A JSON value's compact text as nlohmann's dump writes it (its number
// forms, no whitespace), but with strings and keys written as above: where
// the dump would refuse a byte that is not UTF-8, or write U+FFFD for it,
// this writes its escape. For command answers and events to the page.
std::string json_dump(const nlohmann::json& value);
std::string json_dump(const nlohmann::ordered_json& value);

}  // namespace plim
