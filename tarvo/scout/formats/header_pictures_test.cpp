// BMP, PSD and WebP: pictures whose size stands in a fixed header.
#include <gtest/gtest.h>

#include "tarvo/scout/formats/still_test_bytes.h"
#include "tarvo/scout/scout_test_bytes.h"

namespace tarvo::scout {
namespace {

using namespace testing;

// The flags stand last and in a fixed order, so a case that sets a later one has to spell out
// those before it: `false, false, true` is an animated picture that is neither corrupted nor
// chopped.
struct Expect {
  std::string_view format;
  Size raster;
  std::string_view details;
  bool corrupted = false;
  bool chopped = false;
  bool animated = false;
};

// `parsed` must hold for corrupted and chopped pictures too: the damage shows in the flags and in
// `details`, not in `parsed`.
void expect(const ByteVector& bytes, const Expect& e, const char* what,
            std::optional<std::uint64_t> size = {}) {
  const Tip tip = scout_bytes(bytes, size).tip;
  EXPECT_EQ(tip.format, e.format) << what;
  EXPECT_EQ(tip.kind, "image") << what;
  EXPECT_EQ(tip.raster, e.raster) << what;
  EXPECT_EQ(tip.reading.details, e.details) << what;
  EXPECT_TRUE(tip.reading.parsed) << what;
  EXPECT_EQ(tip.corrupted, e.corrupted) << what;
  EXPECT_EQ(tip.chopped, e.chopped) << what;
  EXPECT_EQ(tip.animated, e.animated) << what;
}

// A `stored_size` of 0 asks for the real length, so a file that truly stores 0 cannot be built
// here. What follows the height, up to 16 bytes past the header, is zeros.
ByteVector bmp(std::uint32_t header_size, std::uint32_t width, std::uint32_t height,
               std::uint32_t stored_size = 0) {
  ByteVector b;
  append(b, "BM");
  put(b, stored_size, 4, ByteOrder::Little);
  put(b, 0, 4, ByteOrder::Little);
  put(b, 14 + header_size, 4, ByteOrder::Little);
  put(b, header_size, 4, ByteOrder::Little);
  // The 12-byte header has 16-bit sizes, the longer ones 32-bit sizes.
  if (header_size == 12) {
    put(b, width, 2, ByteOrder::Little);
    put(b, height, 2, ByteOrder::Little);
  } else {
    put(b, width, 4, ByteOrder::Little);
    put(b, height, 4, ByteOrder::Little);
  }
  b.resize(14 + header_size + 16, 0);
  // The length is known only now; without this patch the field would stay 0.
  if (stored_size == 0) put_at(b, 2, b.size(), 4, ByteOrder::Little);
  return b;
}

TEST(Bmp, header_sizes_and_heights) {
  struct Case {
    const char* what;
    ByteVector bytes;
    Expect expect;
  };
  // Height -480 is stored as 0xFFFFFE20 and must come out as 480. Width 0x80000000 is -2^31, whose
  // magnitude 2147483648 does not fit a signed 32-bit integer. The last row shows that a zero size
  // does not hide the chopped flag.
  const Case cases[] = {
      {"header 40, height -480", bmp(40, 640, static_cast<std::uint32_t>(-480)), {"bmp", {640, 480}, ""}},
      {"header 124", bmp(124, 64, 48), {"bmp", {64, 48}, ""}},
      {"header 108, width -2^31", bmp(108, 0x80000000u, 1), {"bmp", {2147483648u, 1}, ""}},
      {"header 12 takes 16-bit sizes", bmp(12, 0xFFFF, 2), {"bmp", {65535, 2}, ""}},
      {"header 52", bmp(52, 3, 4), {"bmp", {3, 4}, ""}},
      {"header 56", bmp(56, 3, 4), {"bmp", {3, 4}, ""}},
      {"header 64", bmp(64, 3, 4), {"bmp", {3, 4}, ""}},
      {"a zero width", bmp(40, 0, 48), {"bmp", {}, "a zero size in the header", true}},
      {"a zero height of 12", bmp(12, 4, 0), {"bmp", {}, "a zero size in the header", true}},
      {"a stored size past the file", bmp(40, 640, 480, 1000000), {"bmp", {640, 480}, "", false, true}},
      {"a stored size past the file and a zero size",
       bmp(40, 0, 480, 1000000),
       {"bmp", {}, "a zero size in the header", true, true}},
  };
  for (const Case& c : cases) expect(c.bytes, c.expect, c.what);
}

TEST(Bmp, a_stated_size_equal_to_the_stored_one_is_whole) {
  // The buffer holds 14 + 40 + 16 = 70 bytes, so it is the stated file size, 200 or 199, that is
  // compared with the stored 200.
  const ByteVector b = bmp(40, 8, 8, 200);
  EXPECT_FALSE(scout_bytes(b, 200).tip.chopped);
  EXPECT_TRUE(scout_bytes(b, 199).tip.chopped);
}

// The height stands before the width, both big-endian: 4 + 10 bytes come first, so the height is
// at 14 and the width at 18.
ByteVector psd(std::uint32_t width, std::uint32_t height) {
  ByteVector b;
  append(b, "8BPS");
  b.insert(b.end(), {0, 1, 0, 0, 0, 0, 0, 0, 0, 3});
  put(b, height, 4, ByteOrder::Big);
  put(b, width, 4, ByteOrder::Big);
  b.insert(b.end(), {0, 8, 0, 3});
  return b;
}

TEST(Psd, the_header_gives_the_raster) {
  expect(psd(300, 200), {"psd", {300, 200}, ""}, "300 x 200");
  expect(psd(300, 0), {"psd", {}, "a zero size in the header", true}, "a zero height");
  expect(psd(0, 200), {"psd", {}, "a zero size in the header", true}, "a zero width");
  ByteVector cut = psd(300, 200);
  // 20 bytes keep the height whole and two of the width's four bytes.
  cut.resize(20);
  expect(cut, {"psd", {}, "past the end of the file", false, true}, "cut in the width");
}

// The RIFF size counts from "WEBP" on: 4 bytes for that name, 8 for the chunk header, then the
// data. RIFF pads chunks of odd length; the data built here is 10 or 20 bytes, so no pad byte is
// added.
ByteVector riff_webp(std::string_view chunk, const ByteVector& data) {
  ByteVector b;
  append(b, "RIFF");
  put(b, 4 + 8 + data.size(), 4, ByteOrder::Little);
  append(b, "WEBP");
  append(b, chunk);
  put(b, data.size(), 4, ByteOrder::Little);
  append(b, data);
  return b;
}

// Sizes are stored less one in 24 bits, so 63 means 64 and 0xFFFFFF means 16777216.
ByteVector vp8x(std::uint8_t flags, std::uint32_t width_less_1, std::uint32_t height_less_1) {
  ByteVector d{flags, 0, 0, 0};
  put(d, width_less_1, 3, ByteOrder::Little);
  put(d, height_less_1, 3, ByteOrder::Little);
  return d;
}

// The width is at byte 6 and the height at 8, after a 3-byte frame tag and the start code. The low
// 14 bits are the size, the top two a scale.
ByteVector vp8(std::uint16_t width_bits, std::uint16_t height_bits, bool start_code = true) {
  ByteVector d{0x50, 0x02, 0x00};
  if (start_code) {
    d.insert(d.end(), {0x9D, 0x01, 0x2A});
  } else {
    d.insert(d.end(), {0x9D, 0x01, 0x2B});
  }
  put(d, width_bits, 2, ByteOrder::Little);
  put(d, height_bits, 2, ByteOrder::Little);
  d.resize(20, 0);
  return d;
}

// After the signature, bits 0 to 13 hold the width less one and bits 14 to 27 the height less one.
ByteVector vp8l(std::uint32_t bits, std::uint8_t signature = 0x2F) {
  ByteVector d{signature};
  put(d, bits, 4, ByteOrder::Little);
  d.resize(10, 0);
  return d;
}

TEST(Webp, the_three_first_chunks) {
  struct Case {
    const char* what;
    ByteVector bytes;
    Expect expect;
  };
  // Flags 0x12 and 0x10 differ in bit 0x02, which marks animation. Width bits 0xC000 are nonzero
  // but hold size 0, so the scale bits must be masked off before the zero test. 0x0FFFFFFF sets
  // all 28 size bits: 16383 + 1 each way.
  const Case cases[] = {
      {"VP8X animated", riff_webp("VP8X", vp8x(0x12, 63, 47)), {"webp", {64, 48}, "", false, false, true}},
      {"VP8X still", riff_webp("VP8X", vp8x(0x10, 0xFFFFFF, 0)), {"webp", {16777216, 1}, ""}},
      {"VP8 with scale bits", riff_webp("VP8 ", vp8(0xC000 | 640, 0x4000 | 480)), {"webp", {640, 480}, ""}},
      {"VP8 of width 0", riff_webp("VP8 ", vp8(0xC000, 480)), {"webp", {}, "a zero size", true}},
      {"VP8 without its start code",
       riff_webp("VP8 ", vp8(640, 480, false)),
       {"webp", {}, "no start code in the lossy bitstream", true}},
      {"VP8L 1 x 1", riff_webp("VP8L", vp8l(0)), {"webp", {1, 1}, ""}},
      {"VP8L 16384 x 16384", riff_webp("VP8L", vp8l(0x0FFFFFFF)), {"webp", {16384, 16384}, ""}},
      {"VP8L 400 x 300", riff_webp("VP8L", vp8l((399) | (299u << 14))), {"webp", {400, 300}, ""}},
      {"VP8L without its signature",
       riff_webp("VP8L", vp8l(0, 0x2E)),
       {"webp", {}, "no signature in the lossless bitstream", true}},
      {"VP9",
       riff_webp("VP9 ", vp8(640, 480)),
       {"webp", {}, "a first chunk the format does not define", true}},
      {"VP8Y",
       riff_webp("VP8Y", vp8(640, 480)),
       {"webp", {}, "a first chunk the format does not define", true}},
  };
  for (const Case& c : cases) expect(c.bytes, c.expect, c.what);
}

TEST(Webp, a_cut_first_chunk_is_chopped) {
  ByteVector cut = riff_webp("VP8 ", vp8(640, 480));
  // The chunk data starts at 12 + 8 = 20 and the width at 26, so 27 bytes keep half of it.
  cut.resize(27);
  expect(cut, {"webp", {}, "past the end of the file", false, true}, "cut in the width");
}

}  // namespace
}  // namespace tarvo::scout
