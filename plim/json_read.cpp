/*
 * Reads JSON text by recursive descent, with one position that only moves forward over borrowed
 * text. value looks at the first character and hands over to object, array, string_body, word or
 * number; the two containers call value again for what they hold. A parsing step answers false
 * when the text does not fit, and its callers pass that up at once, so read_json drops the partly
 * built value and answers nullopt. The depth handed down serves both the nesting limit and the key
 * watch.
 */
#include "plim/json_read.h"

#include <charconv>
#include <cstdint>
#include <system_error>

#include "plim/byte_escapes.h"
#include "plim/utf8.h"

namespace plim {
namespace {

// Also bounds the recursion, as every level of nesting costs a call of value and one of object or
// array.
constexpr int deepest = 512;

using Json = nlohmann::json;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Good for one document: the position starts at 0 and is never set back. It stays at or below the
// text's size, which the substr calls and the subtraction in hex4 rely on.
class Reader {
 public:
  Reader(std::string_view text, const JsonKeyWatch& watch) : text_(text), watch_(watch) {}

  bool document(Json& out) {
    // nlohmann's reader passes over a byte order mark at the start.
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    // Depth 0 means nothing is open yet; an outermost object or array gets depth 1.
    if (!value(out, 0)) return false;
    skip_space();
    // Success needs the whole text used up, which is what refuses "[1] 2" and also "01", where
    // number stops after the 0.
    return pos_ == text_.size();
  }

 private:
  void skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  }

  bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  // Moves on only after a full match. Near the end substr gives fewer characters, so "tru"
  // compares unequal and is refused without reading past the text.
  bool word(std::string_view w) {
    if (text_.substr(pos_, w.size()) != w) return false;
    pos_ += w.size();
    return true;
  }

  bool value(Json& out, int depth) {
    skip_space();
    if (pos_ >= text_.size()) return false;
    switch (text_[pos_]) {
      case '{':
        return object(out, depth + 1);
      case '[':
        return array(out, depth + 1);
      case '"': {
        ++pos_;
        std::string s;
        if (!string_body(s)) return false;
        out = std::move(s);
        return true;
      }
      case 't':
        // Set before the word is checked; that does no harm, because a failed word makes read_json
        // discard the value.
        out = true;
        return word("true");
      case 'f':
        out = false;
        return word("false");
      case 'n':
        out = nullptr;
        return word("null");
      default:
        return number(out);
    }
  }

  bool object(Json& out, int depth) {
    // Checked before anything inside is read, so level 513 is refused on its opening bracket.
    if (depth > deepest) return false;
    ++pos_;
    out = Json::object();
    skip_space();
    if (at('}')) {
      ++pos_;
      return true;
    }
    for (;;) {
      // After a comma this again demands a quotation mark, so {"a":1,} is refused, while the empty
      // object has been answered above.
      skip_space();
      if (!at('"')) return false;
      ++pos_;
      std::string key;
      if (!string_body(key)) return false;
      // Told before the member's value is read, and for each repeat of a key. The watch may thus
      // have seen keys of a text that is refused later on.
      if (watch_) watch_(depth, key);
      skip_space();
      if (!at(':')) return false;
      ++pos_;
      Json member;
      if (!value(member, depth)) return false;
      out[key] = std::move(member);  // the last of a key given twice stands
      skip_space();
      if (at(',')) {
        ++pos_;
        continue;
      }
      if (!at('}')) return false;
      ++pos_;
      return true;
    }
  }

  bool array(Json& out, int depth) {
    if (depth > deepest) return false;
    ++pos_;
    out = Json::array();
    skip_space();
    if (at(']')) {
      ++pos_;
      return true;
    }
    for (;;) {
      Json element;
      // After a comma a value must follow: in "[1,]" value meets the closing bracket, hands it to
      // number, and number refuses it.
      if (!value(element, depth)) return false;
      out.push_back(std::move(element));
      skip_space();
      if (at(',')) {
        ++pos_;
        continue;
      }
      if (!at(']')) return false;
      ++pos_;
      return true;
    }
  }

  bool hex4(std::uint32_t& out) {
    // Four characters must remain; the subtraction cannot wrap because the position never passes
    // the size.
    if (text_.size() - pos_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      std::uint32_t digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
      out = out * 16 + digit;
    }
    return true;
  }

  // After \u: one code point, a surrogate pair, or the escape of a byte.
  bool unicode_escape(std::string& out) {
    std::uint32_t code = 0;
    if (!hex4(code)) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      std::uint32_t low = 0;
      if (!word("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      append_utf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
      return true;
    }
    // Must come before the refusal of low surrogates below, because the byte escapes lie within
    // that range. A low surrogate that completes a pair never gets here, as the branch above has
    // consumed it.
    if (is_byte_escape(code)) {
      out += escaped_byte(code);
      return true;
    }
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    append_utf8(out, code);
    return true;
  }

  // After the opening quotation mark; stops after the closing one.
  bool string_body(std::string& out) {
    for (;;) {
      if (pos_ >= text_.size()) return false;
      const char c = text_[pos_];
      const auto byte = static_cast<unsigned char>(c);
      if (c == '"') {
        ++pos_;
        return true;
      }
      // Control characters must be escaped; raw ones end the reading. 0x7F is not among them and
      // passes.
      if (byte < 0x20) return false;
      if (byte >= 0x80) {
        const std::size_t length = utf8_sequence_at(text_, pos_);
        // A length of 0 marks bytes that are not valid UTF-8. Valid sequences are copied whole, so
        // the loop never looks at a byte in their middle.
        if (length == 0) return false;
        out.append(text_.substr(pos_, length));
        pos_ += length;
        continue;
      }
      ++pos_;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return false;
      switch (text_[pos_++]) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u':
          if (!unicode_escape(out)) return false;
          break;
        default:
          return false;
      }
    }
  }

  void digits() {
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }

  // Checks the grammar by hand first, then converts the token it has marked out. The conversion
  // picks the type: unsigned for whole numbers without a minus, signed for those with one, double
  // for the rest.
  bool number(Json& out) {
    const std::size_t start = pos_;
    const bool negative = at('-');
    if (negative) ++pos_;
    // A leading 0 stands alone as the whole part. Digits after it are left unread, and the caller
    // refuses them.
    if (at('0')) {
      ++pos_;
    } else if (pos_ < text_.size() && is_digit(text_[pos_])) {
      digits();
    } else {
      return false;
    }
    bool integral = true;
    if (at('.')) {
      integral = false;
      ++pos_;
      if (pos_ >= text_.size() || !is_digit(text_[pos_])) return false;
      digits();
    }
    if (at('e') || at('E')) {
      integral = false;
      ++pos_;
      if (at('+') || at('-')) ++pos_;
      if (pos_ >= text_.size() || !is_digit(text_[pos_])) return false;
      digits();
    }
    const std::string_view token = text_.substr(start, pos_ - start);
    const char* const first = token.data();
    const char* const last = first + token.size();
    // Split by sign because from_chars takes no minus for an unsigned type. 18446744073709551615
    // still fits here; one more is out of range and falls through to become a double.
    if (integral && !negative) {
      std::uint64_t n = 0;
      const auto [end, error] = std::from_chars(first, last, n);
      if (error == std::errc() && end == last) {
        out = n;
        return true;
      }
    } else if (integral) {
      std::int64_t n = 0;
      const auto [end, error] = std::from_chars(first, last, n);
      if (error == std::errc() && end == last) {
        out = n;
        return true;
      }
    }
    // Fractions, exponents and whole numbers beyond 64 bits: nlohmann's own
    // reading of the token, which answers a double or refuses an overflow.
    Json read = Json::parse(token, nullptr, false);
    if (read.is_discarded()) return false;
    out = std::move(read);
    return true;
  }

  std::string_view text_;
  // Borrowed, as is the text: both must outlive the reader, which holds since it lives only inside
  // read_json.
  const JsonKeyWatch& watch_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<nlohmann::json> read_json(std::string_view text, const JsonKeyWatch& watch) {
  Json out;
  Reader reader(text, watch);
  if (!reader.document(out)) return std::nullopt;
  return out;
}

}  // namespace plim
