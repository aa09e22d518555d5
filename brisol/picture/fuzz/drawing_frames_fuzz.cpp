// The parent's reading of the drawing child's answers on any bytes: it reads
// no body into more room than it asked for, and tells every answer apart.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "brisol/picture/drawing_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using brisol::DrawingAnswer;
  const std::span<const std::uint8_t> bytes(data, size);
  {
    brisol::MemoryFrames in(bytes);
    const DrawingAnswer answer = brisol::read_size_answer(in);
    if (answer.kind == DrawingAnswer::Kind::pixels) std::abort();
    if (answer.kind == DrawingAnswer::Kind::refused && answer.text.size() > brisol::refusal_text_limit)
      std::abort();
  }
  {
    brisol::MemoryFrames in(bytes);
    const brisol::PictureSize asked{3, 2};
    std::vector<std::uint8_t> into(3 * 2 * 4);
    const DrawingAnswer answer = brisol::read_pixels_answer(in, asked, into);
    if (answer.kind == DrawingAnswer::Kind::size) std::abort();
    if (answer.kind == DrawingAnswer::Kind::pixels && !(answer.size == asked)) std::abort();
  }
  {
    brisol::MemoryFrames in(bytes);
    for (int i = 0; i < 4; ++i) {
      const auto request = brisol::read_drawing_request(in, 4096);
      if (request.drawing.size() > 4096) std::abort();
      if (request.kind == brisol::DrawingRequest::Kind::ended ||
          request.kind == brisol::DrawingRequest::Kind::bad)
        break;
    }
  }
  return 0;
}
