#include "tarvo/listing/extension_key.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "plim/utf8.h"

namespace tarvo {
namespace {

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string lower_case(std::string_view text) {
  if (is_ascii(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  // The root locale: no Turkish or Lithuanian tailoring, the same mapping the
  // page's toLowerCase uses.
  const std::string valid = plim::lossy_utf8(text);
  icu::UnicodeString wide =
      icu::UnicodeString::fromUTF8(icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())));
  wide.toLower(icu::Locale::getRoot());
  std::string out;
  wide.toUTF8String(out);
  return out;
}

}  // namespace

ExtensionSet extension_set(const std::vector<std::string>& extensions) {
  return ExtensionSet(extensions.begin(), extensions.end());
}

std::string extension_key(std::string_view name) {
  // A dot byte is never part of a sequence that turns into U+FFFD, so the last
  // dot of the bytes is the last dot of the text.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return "";
  return "." + lower_case(name.substr(dot + 1));
}

bool extension_counts(const ExtensionSet& set, std::string_view name) {
  return !set.empty() && set.contains(extension_key(name));
}

}  // namespace tarvo
