#include "brisol/media/mpv_text.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>

#include "plim/utf8.h"

namespace brisol {
namespace {

// Decodes one UTF-8 sequence at `i`; answers the code point and its length,
// or a length of 0 when the bytes there are not a valid sequence.
std::pair<std::uint32_t, std::size_t> decode_at(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return {0, 0};
  }
  if (i + length > text.size()) return {0, 0};
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) return {0, 0};
    code = (code << 6) | (next & 0x3Fu);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0, 0};
  return {code, length};
}

// Characters that would not show as themselves: controls, the line and
// paragraph separators, and the invisible format characters.
bool prints(std::uint32_t code) {
  if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return false;
  if (code == 0xAD || code == 0x061C || code == 0x180E) return false;
  if (code >= 0x200B && code <= 0x200F) return false;
  if (code >= 0x2028 && code <= 0x202E) return false;
  if (code >= 0x2060 && code <= 0x206F) return false;
  if (code == 0xFEFF || (code >= 0xFFF9 && code <= 0xFFFB)) return false;
  if (code >= 0xE0000 && code <= 0xE007F) return false;
  return true;
}

}  // namespace

std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    auto [code, length] = decode_at(text, i);
    if (length == 0) {
      // Not text: shown as the replacement character, as the library's texts are.
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    switch (code) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\0':
        out += "\\0";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (prints(code)) {
          out.append(text.substr(i, length));
        } else {
          out += fmt::format("\\u{{{:x}}}", code);
        }
    }
    i += length;
  }
  out += '"';
  return out;
}

plim::Result<std::string> c_string(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) {
    return plim::failure("a string with a null byte in it: " + quoted_text(text));
  }
  return std::string(text);
}

plim::Result<std::vector<std::string>> c_strings(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const auto& text : texts) {
    auto made = c_string(text);
    if (!made) return plim::failure(std::move(made.error()));
    out.push_back(std::move(*made));
  }
  return out;
}

std::vector<const char*> c_string_array(const std::vector<std::string>& strings) {
  std::vector<const char*> array;
  array.reserve(strings.size() + 1);
  for (const auto& s : strings) array.push_back(s.c_str());
  array.push_back(nullptr);
  return array;
}

std::string mpv_error_text(const MpvApi& api, int error) {
  const char* text = api.error_string(error);
  return text == nullptr ? std::string() : plim::lossy_utf8(text);
}

std::string mpv_property_text(const MpvApi& api, mpv_handle* handle, const char* name) {
  std::unique_ptr<char, void (*)(void*)> value(api.get_property_string(handle, name), api.free);
  return value ? plim::lossy_utf8(value.get()) : std::string();
}

std::string plain_decimal(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number < 0 ? "-inf" : "inf";
  // The shortest digits that read back, then written out without exponent
  // (fixed notation of to_chars would give every digit of a large number).
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
  if (error != std::errc()) return fmt::format("{}", number);
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  int exponent = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  std::string out;
  if (mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  // digits d0 d1 d2 ... stand for d0.d1d2... x 10^exponent.
  const int point = exponent + 1;  // digits before the point
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace brisol
