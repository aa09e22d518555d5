#include "brisol/registry/name_fold.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "plim/utf8.h"

namespace brisol {

std::string folded_name(std::string_view given) {
  const std::string text = plim::lossy_utf8(given);
  std::string folded;
  folded.reserve(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t at = 0;
  while (at < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    if (c < 0) c = 0xFFFD;
    plim::append_utf8(folded, static_cast<std::uint32_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT)));
  }
  return folded;
}

}  // namespace brisol
