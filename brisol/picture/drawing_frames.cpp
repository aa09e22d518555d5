/*
 * Encodes and decodes the frames the two processes exchange. Writers put the body's length or the
 * picture's size into the head and append the body where they hold it; readers take the head
 * first, check it, and only then make or fill room for a body. A source that stops early gives
 * `ended` or `bad` for a request and `unreadable` for an answer, while an answer with wrong
 * contents is `bad` and says why. After `bad` a body may be left unread, so the source need not
 * stand at the start of a frame.
 */
#include "brisol/picture/drawing_frames.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace brisol {
namespace {

// Shifts the value instead of copying its memory, so the order is the same on any host: 0x77617264
// is written as 64 72 61 77, "draw".
void put32(std::uint8_t* at, std::uint32_t value) {
  for (int b = 0; b < 4; ++b) at[b] = static_cast<std::uint8_t>((value >> (8 * b)) & 0xFF);
}

std::uint32_t get32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
         (std::uint32_t{at[3]} << 24);
}

std::string head_text(const FrameHead& head) {
  const auto bytes = frame_head_bytes(head);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The tag is not checked here: any 32-bit number converts to a FrameTag, so each reader must have
// a branch for tags it does not know.
bool read_head(FrameSource& in, FrameHead& head) {
  std::array<std::uint8_t, frame_head_size> bytes{};
  if (!in.read(bytes)) return false;
  head = frame_head_from(bytes);
  return true;
}

DrawingAnswer bad(std::string text) {
  return {DrawingAnswer::Kind::bad, {}, RefusalKind::library, std::move(text)};
}

// A refusal's body, once its head is read.
DrawingAnswer refusal_from(FrameSource& in, const FrameHead& head) {
  // Checked before the cast below, so that a RefusalKind handed on is one of its two named values.
  if (head.first != static_cast<std::uint32_t>(RefusalKind::library) &&
      head.first != static_cast<std::uint32_t>(RefusalKind::memory)) {
    return bad(fmt::format("a refusal of unknown kind {}", head.first));
  }
  // The count is the sender's word, so it is bounded before the text is allocated: a head claiming
  // 1 << 30 bytes costs nothing.
  if (head.second > refusal_text_limit) return bad(fmt::format("a refusal of {} bytes", head.second));
  std::string text(head.second, '\0');
  if (!in.read(std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()))) return {};
  return {DrawingAnswer::Kind::refused, {}, static_cast<RefusalKind>(head.first), std::move(text)};
}

}  // namespace

std::array<std::uint8_t, frame_head_size> frame_head_bytes(const FrameHead& head) {
  std::array<std::uint8_t, frame_head_size> bytes{};
  put32(bytes.data(), static_cast<std::uint32_t>(head.tag));
  put32(bytes.data() + 4, head.first);
  put32(bytes.data() + 8, head.second);
  return bytes;
}

FrameHead frame_head_from(std::span<const std::uint8_t, frame_head_size> bytes) {
  return {static_cast<FrameTag>(get32(bytes.data())), get32(bytes.data() + 4), get32(bytes.data() + 8)};
}

// All or nothing: with 11 bytes left, a read of 12 fails and leaves those 11 in place. The bytes
// are viewed, not owned, so they must outlive this object.
bool MemoryFrames::read(std::span<std::uint8_t> out) {
  if (out.size() > bytes_.size()) return false;
  std::copy_n(bytes_.begin(), out.size(), out.begin());
  bytes_ = bytes_.subspan(out.size());
  return true;
}

std::string drawing_request(std::span<const std::uint8_t> drawing) {
  std::string frame = head_text({FrameTag::drawing, static_cast<std::uint32_t>(drawing.size()), 0});
  frame.append(reinterpret_cast<const char*>(drawing.data()), drawing.size());
  return frame;
}

std::string draw_at_request(PictureSize size) {
  return head_text({FrameTag::draw_at, size.width, size.height});
}

DrawingRequest read_drawing_request(FrameSource& in, std::uint64_t drawing_limit) {
  FrameHead head;
  // No whole head means `ended`, the default kind, even when a few bytes of one did arrive.
  if (!read_head(in, head)) return {};
  if (head.tag == FrameTag::draw_at) return {DrawingRequest::Kind::draw_at, {}, {head.first, head.second}};
  // A drawing of exactly the limit passes. The test comes before the vector is made, so the limit
  // also bounds that allocation.
  if (head.tag != FrameTag::drawing || head.first > drawing_limit || head.second != 0) {
    return {DrawingRequest::Kind::bad, {}, {}};
  }
  std::vector<std::uint8_t> drawing(head.first);
  // Cut short here is `bad` and not `ended`, since the head had promised these bytes.
  if (!in.read(drawing)) return {DrawingRequest::Kind::bad, {}, {}};
  return {DrawingRequest::Kind::drawing, std::move(drawing), {}};
}

std::string size_answer(PictureSize natural) {
  return head_text({FrameTag::size, natural.width, natural.height});
}

std::array<std::uint8_t, frame_head_size> pixels_answer_head(PictureSize size) {
  return frame_head_bytes({FrameTag::pixels, size.width, size.height});
}

std::string refusal_answer(RefusalKind kind, std::string_view text) {
  // Cut before the head is built, so that its byte count matches the body: 9000 bytes become 4096
  // in both.
  text = text.substr(0, refusal_text_limit);
  std::string frame = head_text(
      {FrameTag::refused, static_cast<std::uint32_t>(kind), static_cast<std::uint32_t>(text.size())});
  frame.append(text);
  return frame;
}

DrawingAnswer read_size_answer(FrameSource& in) {
  FrameHead head;
  if (!read_head(in, head)) return {};
  switch (head.tag) {
    case FrameTag::size:
      return {DrawingAnswer::Kind::size, {head.first, head.second}, RefusalKind::library, {}};
    case FrameTag::refused:
      return refusal_from(in, head);
    default:
      return bad(fmt::format("an answer tagged 0x{:08x} where a size was asked for",
                             static_cast<std::uint32_t>(head.tag)));
  }
}

// What `into` holds counts only when the answer's kind is `pixels`.
DrawingAnswer read_pixels_answer(FrameSource& in, PictureSize asked, std::span<std::uint8_t> into) {
  FrameHead head;
  if (!read_head(in, head)) return {};
  switch (head.tag) {
    case FrameTag::pixels:
      if (head.first != asked.width || head.second != asked.height) {
        return bad(fmt::format("pixels of {} by {} where {} by {} were asked for", head.first, head.second,
                               asked.width, asked.height));
      }
      // Multiplied in 64 bits: 65536 by 65536 by 4 would wrap to 0 in 32. For 2 by 1 the room must
      // be 8 bytes.
      if (into.size() != std::uint64_t{asked.width} * asked.height * 4)
        return bad("no room for the pixels asked for");
      if (!in.read(into)) return {};
      return {DrawingAnswer::Kind::pixels, asked, RefusalKind::library, {}};
    case FrameTag::refused:
      return refusal_from(in, head);
    default:
      return bad(fmt::format("an answer tagged 0x{:08x} where pixels were asked for",
                             static_cast<std::uint32_t>(head.tag)));
  }
}

}  // namespace brisol
