/*
 * Writes JSON by two routes that share the string escaping. json_text walks a value with
 * write_value and drives a JsonWriter, which places commas, line breaks and indents and uses this
 * code's own number forms; json_dump walks it with dump_value, which is compact and leaves doubles
 * to nlohmann. In the writer, before_value runs ahead of each key and value, and the depth, the
 * per-level flags and after_key_ tell it what separator is due. Callers must pair each begin with
 * its end and call key before each member's value.
 */
#include "plim/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "plim/utf8.h"

namespace plim {

void append_json_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Negative zero compares equal to 0 and so loses its sign. Without this branch zero would fall
  // below 1e-5 and come out as "0e+0".
  if (value == 0) {
    out += "0.0";
    return;
  }
  // The shortest round-trip digits, taken apart from their scientific form
  // ("1.5e-07"), then laid out in our own forms.
  char buffer[40];
  // 40 bytes hold the longest form ("-2.2250738585072014e-308").
  const char* const end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  const char* p = buffer;
  if (*p == '-') {
    out += '-';
    ++p;
  }
  // A shortest round-trip double has at most 17 significant digits, so 20 places are enough.
  char digits[20];
  std::size_t count = 0;
  for (; p < end && *p != 'e'; ++p) {
    // Dropping the point leaves the bare digits: "1.25e+01" gives 125, and the exponent 1 says
    // where the point goes.
    if (*p != '.' && count < sizeof digits) digits[count++] = *p;
  }
  int exponent = 0;
  // At this point p stands on the 'e'. from_chars accepts a minus but not a plus, so a plus is
  // stepped over.
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);

  const double magnitude = std::fabs(value);
  // The bounds test the value itself, so they are exact: 1e-5 is written plainly and 1e16 with an
  // exponent.
  if (magnitude >= 1e-5 && magnitude < 1e16) {
    if (exponent >= 0) {
      // Number of digits before the point. 12.5 has digits 125 and exponent 1, so two go in front:
      // "12.5". For 10.0 the only digit is 1, so a zero fills the second place and ".0" follows.
      const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
      for (std::size_t i = 0; i < whole; ++i) out += i < count ? digits[i] : '0';
      out += '.';
      if (count > whole) {
        out.append(digits + whole, count - whole);
      } else {
        out += '0';
      }
    } else {
      out += "0.";
      // 0.00015 has digits 15 and exponent -4: three zeros follow the point, then 15.
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out.append(digits, count);
    }
    return;
  }
  // 1.5e-7 arrives as digits 15 and exponent -7; a single digit gets no point, as in 1e+16.
  out += digits[0];
  if (count > 1) {
    out += '.';
    out.append(digits + 1, count - 1);
  }
  out += 'e';
  out += exponent < 0 ? '-' : '+';
  char exponent_text[8];
  // Written from the integer, so the exponent has no padding zero: 7, where the scientific form
  // had 07.
  const auto written = std::to_chars(exponent_text, exponent_text + sizeof exponent_text, std::abs(exponent));
  out.append(exponent_text, written.ptr);
}

std::string json_number(double value) {
  std::string out;
  append_json_number(out, value);
  return out;
}

// Appends the text in quotation marks, escaping as it goes. It takes arbitrary bytes and has no
// failure answer, so names need no check beforehand.
void append_json_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      const std::size_t length = utf8_sequence_at(text, at);
      if (length == 0) {
        // A byte of a name that is not UTF-8: its escape (byte_escapes.h).
        out += "\\udc";
        out += hex[byte >> 4];
        out += hex[byte & 15];
        ++at;
      } else {
        out.append(text.substr(at, length));
        at += length;
      }
      continue;
    }
    ++at;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += hex[byte >> 4];
          out += hex[byte & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void JsonWriter::new_line() {
  out_ += '\n';
  out_.append(2 * static_cast<std::size_t>(depth_), ' ');
}

// Writes what must stand between the previous token and the next one. A value right after its key
// needs nothing, because the key already took the comma and the line break; at the top level
// nothing is written either.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (depth_ == 0) return;
  char& has_items = has_items_[depth_ - 1];
  if (has_items) out_ += ',';
  has_items = 1;
  if (layout_ == JsonLayout::Indented) new_line();
}

void JsonWriter::open(char bracket) {
  // Has to run while the depth is still the outer one, since the comma and the mark of a written
  // item belong to the enclosing level.
  before_value();
  out_ += bracket;
  if (has_items_.size() <= depth_) has_items_.push_back(0);
  // Slots are reused by later siblings. In [[1],[2]] the second inner array finds the flag left by
  // the first, and without this reset would begin with a comma.
  has_items_[depth_] = 0;
  ++depth_;
}

void JsonWriter::close(char bracket) {
  if (depth_ == 0) return;  // more closes than opens: the caller's mistake, written as is
  const bool had_items = has_items_[depth_ - 1] != 0;
  // Lowered before the line break so that the closing bracket lines up with the line that opened
  // it. An empty object or array gets no break and stays {} or [].
  --depth_;
  if (had_items && layout_ == JsonLayout::Indented) new_line();
  out_ += bracket;
}

void JsonWriter::begin_object() { open('{'); }
void JsonWriter::end_object() { close('}'); }
void JsonWriter::begin_array() { open('['); }
void JsonWriter::end_array() { close(']'); }

void JsonWriter::key(std::string_view name) {
  // The key counts as the item here: it takes the separator and marks the level as filled.
  before_value();
  append_json_string(out_, name);
  out_ += layout_ == JsonLayout::Indented ? ": " : ":";
  after_key_ = true;
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

void JsonWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void JsonWriter::unsigned_number(std::uint64_t value) {
  before_value();
  // Enough for 20 characters, the longest 64-bit value in decimal, signed or not.
  char buffer[24];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, written.ptr);
}

void JsonWriter::signed_number(std::int64_t value) {
  before_value();
  char buffer[24];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, written.ptr);
}

void JsonWriter::number(double value) {
  before_value();
  append_json_number(out_, value);
}

void JsonWriter::text(std::string_view value) {
  before_value();
  append_json_string(out_, value);
}

namespace {

// A template so that json and ordered_json share one walk; the member order is that of the value's
// own iteration. It recurses once per level of nesting.
template <class Json>
void write_value(JsonWriter& writer, const Json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object:
      writer.begin_object();
      for (auto it = value.begin(); it != value.end(); ++it) {
        writer.key(it.key());
        write_value(writer, it.value());
      }
      writer.end_object();
      break;
    case nlohmann::json::value_t::array:
      writer.begin_array();
      for (const auto& element : value) write_value(writer, element);
      writer.end_array();
      break;
    case nlohmann::json::value_t::string:
      // Taken by reference, which spares a copy of the string.
      writer.text(value.template get_ref<const typename Json::string_t&>());
      break;
    case nlohmann::json::value_t::boolean:
      writer.boolean(value.template get<bool>());
      break;
    case nlohmann::json::value_t::number_unsigned:
      writer.unsigned_number(value.template get<std::uint64_t>());
      break;
    case nlohmann::json::value_t::number_integer:
      writer.signed_number(value.template get<std::int64_t>());
      break;
    case nlohmann::json::value_t::number_float:
      writer.number(value.template get<double>());
      break;
    // Binary and discarded values have no JSON form and are written as null.
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
    case nlohmann::json::value_t::null:
      writer.null();
      break;
  }
}

template <class Integer>
void append_integer(std::string& out, Integer value) {
  char buffer[24];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, written.ptr);
}

// Compact walk without a JsonWriter: a local flag for each object or array places the commas.
template <class Json>
void dump_value(std::string& out, const Json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        append_json_string(out, it.key());
        out += ':';
        dump_value(out, it.value());
      }
      out += '}';
      break;
    }
    case nlohmann::json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        dump_value(out, element);
      }
      out += ']';
      break;
    }
    case nlohmann::json::value_t::string:
      append_json_string(out, value.template get_ref<const typename Json::string_t&>());
      break;
    case nlohmann::json::value_t::boolean:
      out += value.template get<bool>() ? "true" : "false";
      break;
    case nlohmann::json::value_t::null:
      out += "null";
      break;
    case nlohmann::json::value_t::number_unsigned:
      append_integer(out, value.template get<std::uint64_t>());
      break;
    case nlohmann::json::value_t::number_integer:
      append_integer(out, value.template get<std::int64_t>());
      break;
    // Here the two routes part: 1e-7 comes out as 1e-07 from nlohmann and as 1e-7 from json_text.
    default:
      // Doubles (and what a JSON text never holds): nlohmann's own forms.
      out += value.dump();
      break;
  }
}

}  // namespace

std::string json_dump(const nlohmann::json& value) {
  std::string out;
  dump_value(out, value);
  return out;
}

std::string json_dump(const nlohmann::ordered_json& value) {
  std::string out;
  dump_value(out, value);
  return out;
}

std::string json_text(const nlohmann::json& value, JsonLayout layout) {
  std::string out;
  // The writer appends to this string by reference, so the string is declared first and returned
  // only when the walk is done.
  JsonWriter writer(out, layout);
  write_value(writer, value);
  return out;
}

std::string json_text(const nlohmann::ordered_json& value, JsonLayout layout) {
  std::string out;
  JsonWriter writer(out, layout);
  write_value(writer, value);
  return out;
}

}  // namespace plim
