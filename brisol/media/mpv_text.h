#pragma once
// Texts to and from the media library: NUL-terminated strings made from our
// texts, the library's error and property texts, and numbers written the way
// the failure texts show them.

#include <string>
#include <string_view>
#include <vector>

#include "brisol/media/mpv_api.h"
#include "plim/result.h"

namespace brisol {

// The text between double quotes: a backslash before each double quote and
// backslash, \0 \t \r \n for those four, and \u{hex} for any other character
// that does not print.
std::string quoted_text(std::string_view text);

// The text as a NUL-terminated string (the returned string's c_str()), or
// "a string with a null byte in it: {}" with the quoted text.
plim::Result<std::string> c_string(std::string_view text);

// Each text in order; the first that holds a NUL ends it with that failure.
plim::Result<std::vector<std::string>> c_strings(const std::vector<std::string>& texts);

// The pointers of the strings followed by a null pointer, as the library's
// commands take them; valid while `strings` lives unchanged.
std::vector<const char*> c_string_array(const std::vector<std::string>& strings);

// The library's text for an error code.
std::string mpv_error_text(const MpvApi& api, int error);

// A property as text; the empty text when the library answers none.
std::string mpv_property_text(const MpvApi& api, mpv_handle* handle, const char* name);

// A number in plain decimal: the fewest digits that read back as the same
// number, never an exponent (10 -> "10", 2.5 -> "2.5", 1e-7 -> "0.0000001").
std::string plain_decimal(double number);

}  // namespace brisol
