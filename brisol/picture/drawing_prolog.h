#pragma once
// What the first bytes of an XML text say before its first element: whether
// it is a drawing (its first element is `svg`) and whether its prolog
// declares entities or a document type with an internal subset, which no
// drawing is read with (expanding nested entities takes minutes and
// gigabytes, whatever reads them).
//
// The text is read as its first bytes say: UTF-16 by its byte order mark or
// by its opening "<" in either byte order, else as single bytes (UTF-8 with
// or without its mark keeps the markup's ASCII as it is). Only the bytes
// given are read; a prolog that goes on past them is no drawing.
//
// Pure and without state; any thread may call it.

#include <cstdint>
#include <span>
#include <string_view>

namespace brisol {

struct DrawingProlog {
  bool drawing = false;            // the first element is `svg`
  bool declares_entities = false;  // an entity declaration or an internal subset before it
};

DrawingProlog drawing_prolog(std::span<const std::uint8_t> head);

// Why a drawing whose prolog declares entities is not drawn.
inline constexpr std::string_view drawing_declarations_refusal =
    "a drawing that declares entities or a document type of its own, which can take minutes and gigabytes to "
    "read: drawings are drawn without them";

}  // namespace brisol
