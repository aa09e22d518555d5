#include "plim/nfc.h"

#include <fmt/format.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "plim/panic.h"
#include "plim/utf8.h"

namespace plim {
namespace {

const icu::Normalizer2& nfc() {
  static const icu::Normalizer2* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    // Only a broken ICU installation (no normalisation data) fails here.
    if (U_FAILURE(status) || n == nullptr) panic(std::string("nfc: ") + u_errorName(status));
    return n;
  }();
  return *instance;
}

std::string normalised(std::string_view valid) {
  // ICU measures strings in 32-bit lengths.
  if (valid.size() > static_cast<std::size_t>(INT32_MAX)) {
    panic(fmt::format("nfc: a text of {} bytes is too long to normalise", valid.size()));
  }
  std::string out;
  out.reserve(valid.size());
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  nfc().normalizeUTF8(0, icu::StringPiece(valid.data(), static_cast<std::int32_t>(valid.size())), sink,
                      nullptr, status);
  if (U_FAILURE(status)) panic(std::string("nfc: ") + u_errorName(status));
  return out;
}

}  // namespace

std::string nfc_text(std::string_view text) {
  // ASCII is its own composition; labels and most names take this path.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(text);
  }
  if (!is_valid_utf8(text)) return normalised(lossy_utf8(text));
  return normalised(text);
}

}  // namespace plim
