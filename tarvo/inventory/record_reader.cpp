/*
 * Parses JSON in one forward pass by recursive descent, with the position pos_ shared by the
 * methods. record walks an object or array and hands known members to the caller's callback, which
 * can read them with typed readers such as text or unsigned64; members with unknown keys go
 * through any_value. A typed reader that meets another kind of value turns to wrong_type, which
 * has any_value describe it. Failure travels up as false with its message in failure_, so a caller
 * stops at the first false and calls at_end after the record.
 */
#include "tarvo/inventory/record_reader.h"

#include <charconv>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "plim/byte_escapes.h"
#include "plim/utf8.h"

namespace tarvo::inventory {
namespace {

// Bounds the recursion of any_value, and so its use of the stack. The value being skipped counts
// as level 1, and a scalar inside the innermost array counts as a level too.
constexpr int deepest = 128;

// The four blanks JSON allows; std::isspace would also take a vertical tab and a form feed.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Tries unsigned, then signed, then double, so the widest exact form wins: `-5` fails as unsigned
// and reads as signed, while `18446744073709551616` overflows both and is shown as floating point.
std::string described_number(std::string_view token, bool integral) {
  if (integral) {
    std::uint64_t u = 0;
    auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), u);
    if (error == std::errc() && end == token.data() + token.size()) return fmt::format("integer `{}`", u);
    std::int64_t s = 0;
    auto [end2, error2] = std::from_chars(token.data(), token.data() + token.size(), s);
    if (error2 == std::errc() && end2 == token.data() + token.size()) return fmt::format("integer `{}`", s);
  }
  // Beyond 64 bits a number is read as a double, as every JSON reader may.
  const std::string copy(token);
  // strtod needs a terminated string, which a view into the text does not promise, hence the copy.
  // A number too large for a double becomes infinity.
  const double value = std::strtod(copy.c_str(), nullptr);
  return fmt::format("floating point `{}`", value);
}

bool RecordReader::fail(std::string message) {
  if (!failure_.empty()) return false;
  std::size_t line = 1;
  std::size_t line_start = 0;
  const std::size_t end = pos_ < text_.size() ? pos_ : text_.size();
  for (std::size_t i = 0; i < end; ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  failure_ = fmt::format("{} at line {} column {}", message, line, end - line_start);
  return false;
}

void RecordReader::skip_space() {
  while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
}

// False at the end of the text, so callers need no bounds check of their own. It does not skip
// blanks.
bool RecordReader::at(char c) { return pos_ < text_.size() && text_[pos_] == c; }

bool RecordReader::at_end() {
  skip_space();
  if (pos_ < text_.size()) {
    // Consumes the offending byte so that the reported column counts it.
    ++pos_;
    return fail("trailing characters");
  }
  return true;
}

// Reads exactly four digits, most significant first: `00e9` gives 14 * 16 + 9 = 233.
bool RecordReader::hex4(std::uint32_t& out) {
  out = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos_ >= text_.size()) return fail("EOF while parsing a string");
    const char c = text_[pos_++];
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return fail("invalid escape");
    }
    out = out * 16 + digit;
  }
  return true;
}

// After the opening quotation mark; stops after the closing one.
bool RecordReader::string_body(std::string& out) {
  out.clear();
  for (;;) {
    if (pos_ >= text_.size()) return fail("EOF while parsing a string");
    const char c = text_[pos_++];
    if (c == '"') return true;
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
    // here as control characters; they are copied unchanged instead.
    if (static_cast<unsigned char>(c) < 0x20) {
      return fail("control character (\\u0000-\\u001F) found while parsing a string");
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos_ >= text_.size()) return fail("EOF while parsing a string");
    const char e = text_[pos_++];
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        std::uint32_t code = 0;
        if (!hex4(code)) return false;
        // A byte of a name that is not UTF-8, as our own writer escapes it.
        if (plim::is_byte_escape(code)) {
          out += plim::escaped_byte(code);
          break;
        }
        if (code >= 0xDC00 && code <= 0xDFFF) return fail("lone trailing surrogate in hex escape");
        if (code >= 0xD800 && code <= 0xDBFF) {
          if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
            return fail("lone leading surrogate in hex escape");
          }
          pos_ += 2;
          std::uint32_t low = 0;
          if (!hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        plim::append_utf8(out, code);
        break;
      }
      default:
        return fail("invalid escape");
    }
  }
}

// Checks the grammar and copies the token; range is left to the callers. A fraction or an exponent
// clears `integral`, even where the value is whole, as in `1e2`.
bool RecordReader::number(std::string& token, bool& integral) {
  const std::size_t start = pos_;
  integral = true;
  if (at('-')) ++pos_;
  // A leading zero stands alone: for `01` the token is `0`, and the `1` is left for the caller to
  // meet.
  if (at('0')) {
    ++pos_;
  } else if (pos_ < text_.size() && is_digit(text_[pos_])) {
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  } else {
    return fail("invalid number");
  }
  if (at('.')) {
    integral = false;
    ++pos_;
    if (pos_ >= text_.size() || !is_digit(text_[pos_])) return fail("invalid number");
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  if (at('e') || at('E')) {
    integral = false;
    ++pos_;
    if (at('+') || at('-')) ++pos_;
    if (pos_ >= text_.size() || !is_digit(text_[pos_])) return fail("invalid number");
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  token.assign(text_.substr(start, pos_ - start));
  return true;
}

// Leaves pos_ just after the value. Descriptions of nested values are dropped, since `found` tells
// of the outermost one.
bool RecordReader::any_value(std::string& found, int depth) {
  if (depth > deepest) return fail("recursion limit exceeded");
  skip_space();
  if (pos_ >= text_.size()) return fail("EOF while parsing a value");
  const char c = text_[pos_];
  if (c == '"') {
    ++pos_;
    std::string body;
    if (!string_body(body)) return false;
    found = "string \"" + body + "\"";
    return true;
  }
  for (std::string_view word : {"true", "false", "null"}) {
    if (c == word.front()) {
      if (text_.substr(pos_, word.size()) != word) {
        ++pos_;
        return fail("expected ident");
      }
      pos_ += word.size();
      found = word == "null" ? std::string("null") : fmt::format("boolean `{}`", word);
      return true;
    }
  }
  if (c == '-' || is_digit(c)) {
    std::string token;
    bool integral = true;
    if (!number(token, integral)) return false;
    found = described_number(token, integral);
    return true;
  }
  if (c == '[') {
    ++pos_;
    skip_space();
    // The empty list is settled before the loop, so a `]` met after a comma inside it can be
    // refused as a trailing comma.
    if (at(']')) {
      ++pos_;
    } else {
      for (;;) {
        std::string ignored;
        if (!any_value(ignored, depth + 1)) return false;
        skip_space();
        if (pos_ >= text_.size()) return fail("EOF while parsing a list");
        const char next = text_[pos_++];
        if (next == ']') break;
        if (next != ',') return fail("expected `,` or `]`");
        skip_space();
        if (at(']')) return fail("trailing comma");
      }
    }
    found = "sequence";
    return true;
  }
  if (c == '{') {
    ++pos_;
    skip_space();
    if (at('}')) {
      ++pos_;
    } else {
      for (;;) {
        skip_space();
        if (pos_ >= text_.size()) return fail("EOF while parsing an object");
        if (text_[pos_] != '"') return fail("key must be a string");
        ++pos_;
        // Keys are checked as strings but not compared, so a skipped object may repeat one.
        std::string key;
        if (!string_body(key)) return false;
        skip_space();
        if (pos_ >= text_.size()) return fail("EOF while parsing an object");
        if (text_[pos_] != ':') return fail("expected `:`");
        ++pos_;
        std::string ignored;
        if (!any_value(ignored, depth + 1)) return false;
        skip_space();
        if (pos_ >= text_.size()) return fail("EOF while parsing an object");
        const char next = text_[pos_++];
        if (next == '}') break;
        if (next != ',') return fail("expected `,` or `}`");
        skip_space();
        if (at('}')) return fail("trailing comma");
      }
    }
    found = "map";
    return true;
  }
  ++pos_;
  return fail("expected value");
}

// Reads the value to its end first, so a syntax error inside it is reported in place of the type,
// and otherwise the place given is just after the value. A 5 where text is wanted gives "invalid
// type: integer `5`, expected a string". The answer is false either way.
bool RecordReader::wrong_type(std::string_view expected) {
  std::string found;
  if (!any_value(found, 1)) return false;
  return fail(fmt::format("invalid type: {}, expected {}", found, expected));
}

bool RecordReader::boolean(bool& out) {
  skip_space();
  // At the end of the text substr gives an empty view, which matches neither word, and wrong_type
  // then reports the EOF.
  if (text_.substr(pos_, 4) == "true") {
    pos_ += 4;
    out = true;
    return true;
  }
  if (text_.substr(pos_, 5) == "false") {
    pos_ += 5;
    out = false;
    return true;
  }
  return wrong_type("a boolean");
}

bool RecordReader::unsigned64(std::uint64_t& out) {
  skip_space();
  if (pos_ < text_.size() && (text_[pos_] == '-' || is_digit(text_[pos_]))) {
    std::string token;
    bool integral = true;
    if (!number(token, integral)) return false;
    // from_chars leaves `out` untouched when the number overflows, and control falls through to
    // the messages below.
    if (integral && token.front() != '-') {
      auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), out);
      if (error == std::errc() && end == token.data() + token.size()) return true;
    }
    // A negative integer has the right type but a wrong value: `-1` is reported as "invalid
    // value", `1.5` as "invalid type".
    if (integral && token.front() == '-') {
      std::int64_t negative = 0;
      auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), negative);
      if (error == std::errc() && end == token.data() + token.size()) {
        return fail(fmt::format("invalid value: integer `{}`, expected u64", negative));
      }
    }
    // What is left has a fraction or exponent or exceeds 64 bits, so `false` sends it straight to
    // the double form.
    return fail(fmt::format("invalid type: {}, expected u64", described_number(token, false)));
  }
  return wrong_type("u64");
}

bool RecordReader::text(std::string& out) {
  skip_space();
  if (at('"')) {
    ++pos_;
    return string_body(out);
  }
  return wrong_type("a string");
}

// Replaces what `out` held; on failure the items read so far stay in it.
bool RecordReader::texts(std::vector<std::string>& out) {
  out.clear();
  skip_space();
  if (!at('[')) return wrong_type("a sequence");
  ++pos_;
  skip_space();
  if (at(']')) {
    ++pos_;
    return true;
  }
  for (;;) {
    std::string item;
    if (!text(item)) return false;
    out.push_back(std::move(item));
    skip_space();
    if (pos_ >= text_.size()) return fail("EOF while parsing a list");
    const char next = text_[pos_++];
    if (next == ']') return true;
    if (next != ',') return fail("expected `,` or `]`");
    skip_space();
    if (at(']')) return fail("trailing comma");
  }
}

// `read` gets an index into `members` and must leave the reader just after the value, because the
// next byte looked for is a comma or a closing bracket. `into` is passed on to it untouched.
bool RecordReader::record(std::string_view name, std::span<const Member> members, std::size_t fewest,
                          ReadMember read, void* into) {
  skip_space();
  if (pos_ >= text_.size()) return fail("EOF while parsing a value");
  if (text_[pos_] == '{') {
    ++pos_;
    std::vector<bool> seen(members.size(), false);
    skip_space();
    if (at('}')) {
      ++pos_;
    } else {
      for (;;) {
        skip_space();
        if (pos_ >= text_.size()) return fail("EOF while parsing an object");
        if (text_[pos_] != '"') return fail("key must be a string");
        ++pos_;
        std::string key;
        if (!string_body(key)) return false;
        // An index equal to members.size() stands for an unknown key. Keys are compared after
        // their escapes are decoded.
        std::size_t index = members.size();
        for (std::size_t i = 0; i < members.size(); ++i) {
          if (members[i].key == key) index = i;
        }
        // A repeated known key is refused before its second value is read; unknown keys may
        // repeat.
        if (index < members.size() && seen[index]) return fail(fmt::format("duplicate field `{}`", key));
        skip_space();
        if (pos_ >= text_.size()) return fail("EOF while parsing an object");
        if (text_[pos_] != ':') return fail("expected `:`");
        ++pos_;
        if (index < members.size()) {
          seen[index] = true;
          if (!read(*this, index, into)) return false;
        } else {
          std::string ignored;
          if (!any_value(ignored, 1)) return false;
        }
        skip_space();
        if (pos_ >= text_.size()) return fail("EOF while parsing an object");
        const char next = text_[pos_++];
        if (next == '}') break;
        if (next != ',') return fail("expected `,` or `}`");
        skip_space();
        if (at('}')) return fail("trailing comma");
      }
    }
    // Checked after the closing brace, since members may come in any order; the first one missing
    // in the order of `members` is named.
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (members[i].required && !seen[i]) return fail(fmt::format("missing field `{}`", members[i].key));
    }
    return true;
  }
  if (text_[pos_] == '[') {
    ++pos_;
    std::size_t count = 0;
    for (;;) {
      skip_space();
      if (pos_ >= text_.size()) return fail("EOF while parsing a list");
      if (at(']')) {
        ++pos_;
        // In an array `fewest` alone decides what may be left out, not `required`. With three
        // members and `fewest` 2, two elements pass, and one gives "invalid length 1" with 3 as
        // the number expected.
        if (count < fewest) {
          return fail(fmt::format("invalid length {}, expected struct {} with {} elements", count, name,
                                  members.size()));
        }
        return true;
      }
      if (count > 0) {
        if (!at(',')) {
          ++pos_;
          return fail("expected `,` or `]`");
        }
        ++pos_;
        skip_space();
        if (pos_ >= text_.size()) return fail("EOF while parsing a list");
        // Without this test, read would be called with the reader standing at the bracket.
        if (at(']')) return fail("trailing comma");
      }
      // `count` is the index of the next member, so this also keeps read from getting one past the
      // end.
      if (count == members.size()) return fail("trailing characters");
      if (!read(*this, count, into)) return false;
      ++count;
    }
  }
  return wrong_type(fmt::format("struct {}", name));
}

}  // namespace tarvo::inventory
