#include "brisol/picture/drawing_prolog.h"

#include <cstddef>

namespace brisol {
namespace {

enum class Units { bytes, utf16_little, utf16_big };

// The text as code units, read only within the bytes held.
class Text {
 public:
  explicit Text(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
    const auto at = [&](std::size_t i) { return i < bytes.size() ? int{bytes[i]} : -1; };
    if ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == '<' && at(1) == 0)) {
      units_ = Units::utf16_little;
    } else if ((at(0) == 0xFE && at(1) == 0xFF) || (at(0) == 0 && at(1) == '<')) {
      units_ = Units::utf16_big;
    }
    const bool wide = units_ != Units::bytes;
    size_ = wide ? bytes.size() / 2 : bytes.size();
    // A mark is not part of the text.
    if (wide && size_ > 0 && (unit(0) == 0xFEFF)) start_ = 1;
    if (!wide && bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) start_ = 3;
  }

  std::size_t start() const { return start_; }
  std::size_t size() const { return size_; }

  std::uint32_t unit(std::size_t i) const {
    switch (units_) {
      case Units::utf16_little:
        return std::uint32_t{bytes_[2 * i]} | (std::uint32_t{bytes_[2 * i + 1]} << 8);
      case Units::utf16_big:
        return (std::uint32_t{bytes_[2 * i]} << 8) | std::uint32_t{bytes_[2 * i + 1]};
      case Units::bytes:
        break;
    }
    return bytes_[i];
  }

  bool starts_with(std::size_t at, std::string_view ascii) const {
    if (at > size_ || size_ - at < ascii.size()) return false;
    for (std::size_t i = 0; i < ascii.size(); ++i) {
      if (unit(at + i) != static_cast<unsigned char>(ascii[i])) return false;
    }
    return true;
  }

  // The first `ascii` at or after `from`; size() when there is none.
  std::size_t find(std::size_t from, std::string_view ascii) const {
    for (std::size_t at = from; at < size_; ++at) {
      if (starts_with(at, ascii)) return at;
    }
    return size_;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  Units units_ = Units::bytes;
  std::size_t size_ = 0;
  std::size_t start_ = 0;
};

bool white(std::uint32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A document type declaration's internal subset opens with "[" outside its
// quoted identifiers, before the ">" that closes it. Answers whether it has
// one, and where the declaration ends (size() when it does not).
bool doctype_subset(const Text& text, std::size_t from, std::size_t& end) {
  std::uint32_t quote = 0;
  for (std::size_t at = from; at < text.size(); ++at) {
    const std::uint32_t c = text.unit(at);
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      return true;
    } else if (c == '>') {
      end = at + 1;
      return false;
    }
  }
  end = text.size();
  return false;
}

// Whether the name at `at` (an element's just past its "<", or a document
// type's) is `svg`.
bool svg_element(const Text& text, std::size_t at) {
  if (!text.starts_with(at, "svg")) return false;
  if (at + 3 >= text.size()) return false;  // the name may go on past the bytes held
  const std::uint32_t next = text.unit(at + 3);
  return white(next) || next == '>' || next == '/' || next == '[';
}

}  // namespace

DrawingProlog drawing_prolog(std::span<const std::uint8_t> head) {
  const Text text(head);
  std::size_t at = text.start();
  for (;;) {
    while (at < text.size() && white(text.unit(at))) ++at;
    if (at >= text.size() || text.unit(at) != '<') return {};  // text before any element: not XML we draw
    if (text.starts_with(at, "<?")) {
      const std::size_t end = text.find(at + 2, "?>");
      if (end >= text.size()) return {};
      at = end + 2;
    } else if (text.starts_with(at, "<!--")) {
      const std::size_t end = text.find(at + 4, "-->");
      if (end >= text.size()) return {};
      at = end + 3;
    } else if (text.starts_with(at, "<!ENTITY")) {
      return {true, true};  // outside a document type, as no XML has it: refused all the same
    } else if (text.starts_with(at, "<!DOCTYPE")) {
      // The declaration names the root element; entities make it no less a drawing.
      std::size_t name = at + 9;
      while (name < text.size() && white(text.unit(name))) ++name;
      std::size_t end = 0;
      if (doctype_subset(text, at + 9, end)) return {name > at + 9 && svg_element(text, name), true};
      if (end >= text.size()) return {};
      at = end;
    } else {
      return {svg_element(text, at + 1), false};  // the first element: the prolog is over
    }
  }
}

}  // namespace brisol
