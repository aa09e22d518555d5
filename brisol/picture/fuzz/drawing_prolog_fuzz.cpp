// The drawing check on any bytes: it reads only what it holds, and the
// recogniser calls a file a drawing exactly when the check does (no
// picture's signature opens a drawing's text).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "brisol/picture/drawing_prolog.h"
#include "brisol/picture/picture_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const brisol::DrawingProlog prolog = brisol::drawing_prolog(bytes);
  if (prolog.drawing != (brisol::picture_format(bytes) == brisol::PictureFormat::svg)) std::abort();
  return 0;
}
