/*
 * Checks the frames in memory, with no child process. Well-formed frames are made by the real
 * writers and read back; damaged ones are put together from a bare head and a body of the wrong
 * kind or length. MemoryFrames only views its bytes, so each test keeps the stream in a named
 * string for as long as it reads.
 */
#include "brisol/picture/drawing_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brisol {
namespace {

// A view into `text`, which must outlive it; a temporary serves only within the same full
// expression.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A head alone, with any tag and values, for frames whose head and body disagree, which the
// writers would not make.
std::string head(FrameTag tag, std::uint32_t first, std::uint32_t second) {
  const auto bytes = frame_head_bytes({tag, first, second});
  return {bytes.begin(), bytes.end()};
}

TEST(DrawingFrames, requests_read_back_as_they_were_written) {
  const std::string drawing = "<svg/>";
  // Two frames back to back: the second reads correctly only if the first took exactly its 12 + 6
  // bytes.
  std::string stream = drawing_request(bytes_of(drawing)) + draw_at_request({640, 480});
  MemoryFrames in(bytes_of(stream));
  const DrawingRequest first = read_drawing_request(in, 1024);
  ASSERT_EQ(first.kind, DrawingRequest::Kind::drawing);
  EXPECT_EQ(std::string(first.drawing.begin(), first.drawing.end()), drawing);
  const DrawingRequest second = read_drawing_request(in, 1024);
  ASSERT_EQ(second.kind, DrawingRequest::Kind::draw_at);
  EXPECT_EQ(second.size, (PictureSize{640, 480}));
  // A source used up between frames is an orderly end, not an error.
  EXPECT_EQ(read_drawing_request(in, 1024).kind, DrawingRequest::Kind::ended);
}

TEST(DrawingFrames, a_request_past_the_limit_or_cut_short_is_bad) {
  const std::string drawing(2000, 'x');
  const std::string large_bytes = drawing_request(bytes_of(drawing));
  MemoryFrames large(bytes_of(large_bytes));
  // One byte past the limit: 2000 against 1999.
  EXPECT_EQ(read_drawing_request(large, 1999).kind, DrawingRequest::Kind::bad);
  const std::string whole = drawing_request(bytes_of("<svg/>"));
  // The head still promises 6 bytes while 5 follow.
  const std::string cut_bytes = whole.substr(0, whole.size() - 1);
  MemoryFrames cut(bytes_of(cut_bytes));
  EXPECT_EQ(read_drawing_request(cut, 1024).kind, DrawingRequest::Kind::bad);
  // An answer's tag is no request, though the head itself is whole.
  const std::string other_bytes = head(FrameTag::pixels, 1, 1);
  MemoryFrames other(bytes_of(other_bytes));
  EXPECT_EQ(read_drawing_request(other, 1024).kind, DrawingRequest::Kind::bad);
}

TEST(DrawingFrames, answers_read_back_and_refusals_keep_their_kind_and_text) {
  // (Each stream is held for as long as it is read.)
  const std::string size_bytes = size_answer({300, 150});
  MemoryFrames size(bytes_of(size_bytes));
  const DrawingAnswer natural = read_size_answer(size);
  ASSERT_EQ(natural.kind, DrawingAnswer::Kind::size);
  EXPECT_EQ(natural.size, (PictureSize{300, 150}));

  const std::string pixels_bytes = [] {
    const auto h = pixels_answer_head({2, 1});
    return std::string(h.begin(), h.end()) + std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  }();
  MemoryFrames pixels(bytes_of(pixels_bytes));
  std::vector<std::uint8_t> into(8);
  ASSERT_EQ(read_pixels_answer(pixels, {2, 1}, into).kind, DrawingAnswer::Kind::pixels);
  EXPECT_EQ(into, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));

  // `memory` is not the default of DrawingAnswer::refusal, so finding it shows that the kind came
  // through the frame.
  const std::string refusal_bytes = refusal_answer(RefusalKind::memory, "out of memory");
  MemoryFrames refusal(bytes_of(refusal_bytes));
  const DrawingAnswer refused = read_pixels_answer(refusal, {2, 1}, into);
  ASSERT_EQ(refused.kind, DrawingAnswer::Kind::refused) << refused.text;
  EXPECT_EQ(refused.refusal, RefusalKind::memory);
  EXPECT_EQ(refused.text, "out of memory");
  // The reader calls any text over the limit `bad` and would not shorten it, so a length of 4096
  // shows that the writer did the cutting.
  const std::string long_bytes = refusal_answer(RefusalKind::library, std::string(9000, 'r'));
  MemoryFrames long_refusal(bytes_of(long_bytes));
  EXPECT_EQ(read_size_answer(long_refusal).text.size(), refusal_text_limit) << "cut by its writer";
}

TEST(DrawingFrames, an_answer_other_than_the_one_asked_for_is_bad_and_nothing_past_the_room_is_read) {
  // 2 by 2 by 4 bytes, the room for the size that the loop asks for.
  std::vector<std::uint8_t> into(16);
  // Bytes that stop early are `unreadable`, such as 15 of 16 pixel bytes or 11 of 12 head bytes;
  // whole heads that say the wrong thing are `bad`. The 4 by 4 case brings its full 64 bytes, so
  // only its size can be what fails it.
  const struct {
    const char* name;
    std::string bytes;
    bool pixels_asked;
    DrawingAnswer::Kind kind;
  } cases[] = {
      {"pixels of another size", head(FrameTag::pixels, 4, 4) + std::string(64, '\0'), true,
       DrawingAnswer::Kind::bad},
      {"pixels where a size was asked", head(FrameTag::pixels, 2, 2), false, DrawingAnswer::Kind::bad},
      {"a size where pixels were asked", head(FrameTag::size, 2, 2), true, DrawingAnswer::Kind::bad},
      {"an unknown tag", head(FrameTag::drawing, 2, 2), false, DrawingAnswer::Kind::bad},
      {"a refusal of unknown kind", head(FrameTag::refused, 9, 0), false, DrawingAnswer::Kind::bad},
      {"a refusal longer than any", head(FrameTag::refused, 1, 1u << 30), false, DrawingAnswer::Kind::bad},
      {"a refusal cut short", head(FrameTag::refused, 1, 10) + "abc", false, DrawingAnswer::Kind::unreadable},
      {"pixels cut short", head(FrameTag::pixels, 2, 2) + std::string(15, '\0'), true,
       DrawingAnswer::Kind::unreadable},
      {"a head cut short", head(FrameTag::size, 2, 2).substr(0, 11), false, DrawingAnswer::Kind::unreadable},
      {"nothing", "", true, DrawingAnswer::Kind::unreadable},
  };
  for (const auto& c : cases) {
    MemoryFrames in(bytes_of(c.bytes));
    const DrawingAnswer answer = c.pixels_asked ? read_pixels_answer(in, {2, 2}, into) : read_size_answer(in);
    EXPECT_EQ(answer.kind, c.kind) << c.name;
    // Only `bad` must explain itself: for `unreadable` the reason lies with the channel, not the
    // frame.
    if (c.kind == DrawingAnswer::Kind::bad) {
      EXPECT_FALSE(answer.text.empty()) << c.name;
    }
  }
}

}  // namespace
}  // namespace brisol
