#pragma once
// Names on Linux are bytes, and not every name is UTF-8: old archives, disks
// copied from other systems and Latin-1 machines hold names that are not.
// Inside the core a path stays the bytes the file system gave. Where it
// becomes JSON text, each byte that is not part of a well-formed UTF-8
// sequence is written as one of the escapes \udc80 to \udcff, the lone
// surrogate U+DC00 plus the byte (the form Python's "surrogateescape"
// gives); the page's strings hold such code points as they are and send them
// back as the same escapes, and the readers turn them into the bytes again,
// so that the name still leads to its file. A name that is valid UTF-8 is
// written exactly as before.
//
// The other lone surrogates (U+D800 to U+DBFF, U+DC00 to U+DC7F, U+DD00 to
// U+DFFF) stand for no byte: the readers refuse them.

#include <cstdint>

namespace plim {

inline constexpr std::uint32_t first_byte_escape = 0xDC80;
inline constexpr std::uint32_t last_byte_escape = 0xDCFF;

constexpr bool is_byte_escape(std::uint32_t code) {
  return code >= first_byte_escape && code <= last_byte_escape;
}

// The byte that an escape of is_byte_escape stands for.
constexpr char escaped_byte(std::uint32_t code) { return static_cast<char>(code - 0xDC00); }

}  // namespace plim
