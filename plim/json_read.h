#pragma once
// JSON text read into a value, for the arguments the page sends. It reads as
// nlohmann's parser does (the same grammar and number types; of a key given
// twice in one object the last stands), with one difference: an escape
// \udc80 to \udcff that is not the second half of a surrogate pair stands for
// the byte 0x80 to 0xFF (byte_escapes.h), where nlohmann refuses the text, so
// that a name that is not UTF-8 reaches the core as its own bytes.
//
// Refused, so that nothing answers a value: any other lone surrogate, raw
// bytes that are not UTF-8, control characters inside a string, anything but
// white space after the value (a NUL byte too, which nlohmann's reader takes
// for the end of the text), and nesting deeper than 512 levels. The
// reader looks only at the bytes of the text it is given and never throws on
// its input.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace plim {

// Told every key as it is read, with its depth: the number of objects and
// arrays open around it, its own object included (1 for a key of the value
// itself), as nlohmann's parser callback counts it.
using JsonKeyWatch = std::function<void(int depth, const std::string& key)>;

std::optional<nlohmann::json> read_json(std::string_view text, const JsonKeyWatch& watch = {});

}  // namespace plim
