#pragma once
// Key and value names compare as the Windows registry compares them: without
// regard to case, for every script and not only ASCII. The fold is ICU's
// simple case folding, one code point for one, so a name never changes length.

#include <string>
#include <string_view>

namespace brisol {

// The folded form of a UTF-8 text; ill-formed bytes become U+FFFD first.
std::string folded_name(std::string_view text);

}  // namespace brisol
