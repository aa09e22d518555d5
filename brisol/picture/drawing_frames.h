#pragma once
// The frames between the window's process and its drawing child, over the
// child's standard input (requests) and standard output (answers). Each
// frame is a 12-byte head of three unsigned 32-bit little-endian numbers
// (a tag, then two values) and, for some, a body:
//
//   parent to child
//     drawing   byte count, 0      the drawing's bytes (at most the drawing limit)
//     draw at   width, height      none: draw the drawing held at this size;
//                                  0 by 0 lets it go undrawn
//   child to parent
//     size      width, height      none: the drawing's natural size
//     pixels    width, height      width x height x 4 bytes, straight RGBA
//     refused   kind, byte count   the reason's text (at most refusal_text_limit)
//
// The parent trusts nothing the child sends: every answer is checked against
// what was asked, and a body is read only into room of the size asked for.
//
// Pure framing: the channel (pipes, deadlines) is the caller's.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brisol/picture/fit.h"

namespace brisol {

enum class FrameTag : std::uint32_t {
  drawing = 0x77617264,  // "draw" read as little-endian
  draw_at = 0x74617264,
  size = 0x657a6973,
  pixels = 0x6c786970,
  refused = 0x75666572,
};

inline constexpr std::size_t frame_head_size = 12;
inline constexpr std::size_t refusal_text_limit = 4096;

struct FrameHead {
  FrameTag tag{};
  std::uint32_t first = 0;
  std::uint32_t second = 0;
};

std::array<std::uint8_t, frame_head_size> frame_head_bytes(const FrameHead& head);
FrameHead frame_head_from(std::span<const std::uint8_t, frame_head_size> bytes);

// Where frames are read from: fills all of `out`, or answers false when the
// bytes stop first (the channel knows why).
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual bool read(std::span<std::uint8_t> out) = 0;
};

class MemoryFrames final : public FrameSource {
 public:
  explicit MemoryFrames(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool read(std::span<std::uint8_t> out) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// Why the child refused: the library's own words, or the memory it was given ran out.
enum class RefusalKind : std::uint32_t { library = 1, memory = 2 };

// The requests, as bytes to write.
std::string drawing_request(std::span<const std::uint8_t> drawing);
std::string draw_at_request(PictureSize size);

// The child's reading of a request.
struct DrawingRequest {
  enum class Kind { ended, drawing, draw_at, bad } kind = Kind::ended;
  std::vector<std::uint8_t> drawing;  // drawing
  PictureSize size;                   // draw_at
};
DrawingRequest read_drawing_request(FrameSource& in, std::uint64_t drawing_limit);

// The answers, as bytes to write (the pixels' body follows their head).
std::string size_answer(PictureSize natural);
std::array<std::uint8_t, frame_head_size> pixels_answer_head(PictureSize size);
std::string refusal_answer(RefusalKind kind, std::string_view text);

// The parent's reading of an answer.
struct DrawingAnswer {
  enum class Kind { size, pixels, refused, unreadable, bad } kind = Kind::unreadable;
  PictureSize size;                            // size: the natural size
  RefusalKind refusal = RefusalKind::library;  // refused
  std::string text;                            // refused: the child's reason; bad: what was wrong
};

// One answer to a drawing request: its size, or a refusal.
DrawingAnswer read_size_answer(FrameSource& in);
// One answer to a draw-at request: pixels of exactly `asked`, read into
// `into` (asked.width x asked.height x 4 bytes), or a refusal.
DrawingAnswer read_pixels_answer(FrameSource& in, PictureSize asked, std::span<std::uint8_t> into);

}  // namespace brisol
