/*
 * Rewrites arbitrary bytes so that control characters, Unicode line separators and stray bytes
 * come out as visible escapes. The public functions share one scanner, which walks the input once
 * and steps over multi-byte characters whole. The form flag changes only what happens to
 * backslashes and line feeds.
 */
#include "plim/log_text.h"

#include <cstdint>

#include "plim/utf8.h"

namespace plim {
namespace {

// A text becomes one line; the page's lines keep their line feeds and the
// backslashes of their own escapes.
enum class Form { OneLine, PageLines };

constexpr char hex[] = "0123456789abcdef";

void append_unicode_escape(std::string& out, std::uint32_t code) {
  out += "\\u";
  // Takes four bits at a time from the top, so 0x2028 gives "2028"; bits above the low 16 would be
  // lost.
  for (int shift = 12; shift >= 0; shift -= 4) out += hex[(code >> shift) & 15];
}

void append_escaped(std::string& out, std::string_view text, Form form) {
  out.reserve(out.size() + text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80) {
      const std::size_t length = utf8_sequence_at(text, at);
      if (length == 0) {
        // 0xFF becomes 0xDCFF, a lone surrogate, which well-formed UTF-8 cannot encode. Only one
        // byte is skipped, so a valid character right after it is still found.
        append_unicode_escape(out, 0xDC00 + byte);  // a byte that is not UTF-8
        ++at;
        continue;
      }
      const auto second = static_cast<unsigned char>(text[at + 1]);
      // After the lead byte 0xC2 the second byte equals the code point: C2 85 is U+0085.
      if (length == 2 && byte == 0xC2 && second < 0xA0) {
        append_unicode_escape(out, second);  // C1, U+0080 to U+009F
      } else if (length == 3 && byte == 0xE2 && second == 0x80 &&
                 (text[at + 2] == '\xA8' || text[at + 2] == '\xA9')) {
        // The low six bits of the last byte complete the code: 0xA8 gives 0x28, hence 0x2028.
        append_unicode_escape(out, 0x2000 + (static_cast<unsigned char>(text[at + 2]) & 0x3F));
      } else {
        out.append(text.substr(at, length));
      }
      at += length;
      continue;
    }
    ++at;
    switch (byte) {
      case '\\':
        // Doubling a backslash in the page's lines would escape their escapes again on each pass.
        out += form == Form::OneLine ? "\\\\" : "\\";
        break;
      case '\n':
        out += form == Form::OneLine ? "\\n" : "\n";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          append_unicode_escape(out, byte);
        } else {
          out += static_cast<char>(byte);
        }
    }
  }
}

}  // namespace

void append_log_text(std::string& out, std::string_view text) {
  append_escaped(out, text, Form::OneLine);
}

std::string log_text(std::string_view text) {
  std::string out;
  append_log_text(out, text);
  return out;
}

void append_log_lines(std::string& out, std::string_view lines) {
  append_escaped(out, lines, Form::PageLines);
}

}  // namespace plim
