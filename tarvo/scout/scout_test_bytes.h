/*
 * Gives the scout's tests a readable print of an Outcome and a builder for file contents. A chain
 * starts at `file()`, and its calls change one byte vector and hand the same object on. `span()`
 * only borrows that vector, so the builder must outlive the span and must not grow while it is in
 * use.
 */
#pragma once
// Byte helpers for the scout's tests: files built in the test, byte by byte.

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tarvo/scout/slices.h"

namespace tarvo::scout {

inline void PrintTo(const Outcome& o, std::ostream* os) {
  // Indexed by the enum's value, so the names must keep the order of `OutcomeKind`.
  static constexpr const char* kinds[] = {"Parsed", "SignatureOnly", "Limit", "NotInSlices", "Malformed",
                                          "PastTheEnd"};
  *os << kinds[static_cast<int>(o.kind)] << "(" << o.offset << ", \"" << o.message << "\")";
}

}  // namespace tarvo::scout

namespace tarvo::scout::testing {

struct FileBytes {
  std::vector<std::uint8_t> bytes;

  FileBytes& text(std::string_view t) {
    bytes.insert(bytes.end(), t.begin(), t.end());
    return *this;
  }
  FileBytes& raw(std::initializer_list<int> values) {
    for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  FileBytes& le32(std::uint32_t v) {
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  FileBytes& be32(std::uint32_t v) {
    for (int i = 3; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  FileBytes& fill(std::size_t count, std::uint8_t value) {
    bytes.insert(bytes.end(), count, value);
    return *this;
  }
  // Pads with `value` up to a length.
  FileBytes& to(std::size_t length, std::uint8_t value = 0) {
    if (bytes.size() < length) bytes.resize(length, value);
    return *this;
  }
  // Grows the file with zeros when needed: offset 5 on an empty one leaves 6 bytes.
  FileBytes& at(std::size_t offset, std::uint8_t value) {
    to(offset + 1);
    bytes[offset] = value;
    return *this;
  }
  Bytes span() const { return bytes; }
  std::size_t size() const { return bytes.size(); }
};

inline FileBytes file() { return {}; }

}  // namespace tarvo::scout::testing
