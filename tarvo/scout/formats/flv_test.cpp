/*
 * Builds FLV files in memory, scouts them and checks the running time, size, kind and outcome. The
 * usual file opens with metadata and closes with a tag whose timestamp differs from the stated
 * duration, so the result shows which of the two gave the running time. Small files need one read;
 * the 10 MB one is sparse and needs a second read for its end.
 */
#include <gtest/gtest.h>

#include "tarvo/scout/formats/movie_test_bytes.h"
#include "tarvo/scout/scout_test_bytes.h"

namespace tarvo::scout {
namespace {

using namespace testing;

Tip scout_file_bytes(const ByteVector& bytes) { return scout_bytes(bytes).tip; }

// The closing tag ends with its own size, which is where the fallback starts. The default 480 ms
// gives 0.48 s, a duration no metadata in these tests states, so a result of 0.48 means the time
// came from the last tag.
ByteVector flv_file(const ByteVector& metadata, std::uint32_t last_ms = 480, std::uint8_t flags = 0x05) {
  return cat({flv_header(flags), flv_tag(18, 0, metadata), flv_tag(9, 0, ByteVector(20, 0)),
              flv_tag(8, last_ms, ByteVector(10, 0))});
}

TEST(Flv, metadata_gives_the_running_time_and_the_size) {
  struct Case {
    const char* what;
    ByteVector metadata;
    double seconds;
    Size raster;
    std::string_view details;
  };
  // A size counts only when both sides lie from 1 to 1,000,000, and fractions are cut off: 640.7
  // by 360.2 gives 640 by 360. An array's count caps the properties read: with 1, the duration of
  // 7 is kept and the size after it is not reached; with 0, nothing is read and the last tag's
  // 0.48 stands. Type 9 ends the list only after an empty name, so after "x" it is an unknown
  // type.
  const Case cases[] = {
      {"an ECMA array", ecma_array(3, {amf_number("duration", 12.5), amf_number("width", 1280), amf_number("height", 720)}),
       12.5, {1280, 720}, ""},
      {"an object", amf_object({amf_number("width", 640.7), amf_number("height", 360.2), amf_number("duration", 3)}),
       3, {640, 360}, ""},
      {"values stepped over",
       ecma_array(8, {amf_string("encoder", "Lavf59"), cat({amf_name("stereo"), ByteVector{1, 1}}),
                      cat({amf_name("n"), ByteVector{5}}), cat({amf_name("u"), ByteVector{6}}),
                      cat({amf_name("d"), ByteVector{11}, ByteVector(10, 0)}), amf_number("duration", 2.5),
                      amf_number("width", 64), amf_number("height", 48)}),
       2.5, {64, 48}, ""},
      {"an unknown value keeps what was read before it",
       ecma_array(4, {amf_number("duration", 4), amf_number("width", 64), amf_number("height", 48),
                      cat({amf_name("keyframes"), ByteVector{3}})}),
       4, {64, 48}, "a metadata value the reader does not step over"},
      {"an object end after a name is an unknown type",
       ecma_array(2, {amf_number("duration", 4), cat({amf_name("x"), ByteVector{9}})}), 4, {},
       "a metadata value the reader does not step over"},
      {"width 0", ecma_array(3, {amf_number("duration", 1), amf_number("width", 0), amf_number("height", 48)}), 1, {},
       ""},
      {"width 2,000,000",
       ecma_array(3, {amf_number("duration", 1), amf_number("width", 2000000), amf_number("height", 48)}), 1, {}, ""},
      {"a count of 0 reads none", ecma_array(0, {amf_number("duration", 7), amf_number("width", 64)}), 0.48, {}, ""},
      {"the count bounds the properties",
       ecma_array(1, {amf_number("duration", 7), amf_number("width", 64), amf_number("height", 48)}), 7, {}, ""},
      {"metadata of another shape", cat({on_meta_data(), ByteVector{10, 0, 0, 0, 0}}), 0.48, {},
       "metadata in a shape the reader does not know"},
      {"no onMetaData", cat({ByteVector{2}, amf_name("onCuePoint"), ByteVector{8, 0, 0, 0, 0}}), 0.48, {},
       "no metadata tag first"},
  };
  for (const Case& c : cases) {
    const Tip tip = scout_file_bytes(flv_file(c.metadata));
    EXPECT_EQ(tip.format, "flv") << c.what;
    EXPECT_EQ(tip.kind, "video") << c.what;
    EXPECT_EQ(tip.seconds, c.seconds) << c.what;
    EXPECT_EQ(tip.raster, c.raster) << c.what;
    EXPECT_EQ(tip.reading.details, c.details) << c.what;
    EXPECT_EQ(tip.reading.reads, 1u) << c.what;
  }
}

// Bit 04 without bit 01 makes a file audio; with neither bit it stays video.
TEST(Flv, flags_tell_audio_from_video) {
  struct Case {
    std::uint8_t flags;
    std::string_view kind;
  };
  for (const Case c : {Case{0x04, "audio"}, Case{0x05, "video"}, Case{0x01, "video"}, Case{0x00, "video"}}) {
    EXPECT_EQ(scout_file_bytes(flv_file(ecma_array(1, {amf_number("duration", 1)}), 0, c.flags)).kind, c.kind)
        << int{c.flags};
  }
}

// When its own reads succeed, the end phase answers with the metadata's outcome, so the complaint
// about the first tag and the time of 1040 ms appear together.
TEST(Flv, the_first_tag_must_be_metadata) {
  const ByteVector file = cat({flv_header(), flv_tag(9, 0, ByteVector(20, 0)), flv_tag(9, 1040, ByteVector(20, 0))});
  const Tip tip = scout_file_bytes(file);
  EXPECT_EQ(tip.reading.details, "the first tag is not metadata");
  EXPECT_EQ(tip.seconds, 1.04);  // from the last tag all the same
}

TEST(Flv, a_small_file_without_a_duration_reads_its_last_tag_from_the_tip) {
  // The low 24 bits hold 250 and the upper byte 1, together 16,777,466 ms; without that byte the
  // time would be 0.25 s.
  const Scouted s = scout_bytes(flv_file(ecma_array(2, {amf_number("width", 64), amf_number("height", 48)}),
                                         0x01000000 + 250));
  EXPECT_FALSE(s.wanted_offset);
  EXPECT_EQ(s.tip.seconds, (0x01000000 + 250) / 1000.0);  // the timestamp's upper 8 bits count
  EXPECT_EQ(s.tip.raster, (Size{64, 48}));
  EXPECT_FALSE(s.tip.reading.trouble) << s.tip.reading.details;
}

// A 10 MB file whose metadata lacks a duration: the first parse asks for the
// last 64 KiB, the second takes the last tag's timestamp.
TEST(Flv, a_large_file_without_a_duration_reads_its_end_from_the_window) {
  constexpr std::uint64_t size = 10'000'000;
  const ByteVector head = cat({flv_header(), flv_tag(18, 0, ecma_array(2, {amf_number("width", 64),
                                                                           amf_number("height", 48)}))});
  // 30 data bytes and 11 of tag header make a stored size of 41. With the 4 bytes of that size,
  // the tag starts 45 bytes before the end, inside the window.
  const ByteVector last = flv_tag(9, 9876, ByteVector(30, 0));
  SparseFile file{size, {}};
  file.put_bytes(0, head).put_bytes(size - last.size(), last);
  const TwoReads r = scout_sparse(file);
  EXPECT_EQ(r.first.wanted_offset, size - 65536);
  EXPECT_EQ(r.first.tip.reading.details, "running time at the end");
  EXPECT_EQ(r.last.tip.reading.reads, 2u);
  EXPECT_EQ(r.last.tip.seconds, 9.876);
  // The size stands only in the file's head, so it must survive the second read.
  EXPECT_EQ(r.last.tip.raster, (Size{64, 48}));
  EXPECT_FALSE(r.last.tip.reading.trouble) << r.last.tip.reading.details;

  // A duration in the metadata needs no window.
  SparseFile stated{size, {}};
  stated.put_bytes(0, cat({flv_header(), flv_tag(18, 0, ecma_array(1, {amf_number("duration", 12.5)}))}));
  const TwoReads s = scout_sparse(stated);
  EXPECT_FALSE(s.first.wanted_offset);
  EXPECT_EQ(s.last.tip.seconds, 12.5);
}

TEST(Flv, a_cut_last_tag) {
  struct Case {
    const char* what;
    ByteVector tail;
    std::string_view details;
    bool chopped, corrupted;
  };
  // No case states a duration, so the tail decides. In the first, the size 9 leads to 13 bytes
  // before the end, where a 1 stands and not a tag type. In the second, the size exceeds the file,
  // which counts as corrupted and not as chopped. In the third, 0 data bytes plus 11 match the
  // stored size, so the type 7 alone rejects it.
  const Case cases[] = {
      {"the last four bytes are no tag size", ByteVector{9, 0, 0, 30, 0, 0, 1, 0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 9},
       "no whole tag at the end", true, false},
      {"they point before the file's start", be(0x7FFFFFFF, 4), "an offset difference below zero", false, true},
      {"a type that is no tag's", cat({ByteVector{7}, ByteVector(10, 0), be(11, 4)}), "no whole tag at the end", true,
       false},
  };
  for (const Case& c : cases) {
    const ByteVector file = cat({flv_header(), flv_tag(18, 0, ecma_array(1, {amf_number("width", 64)})), c.tail});
    const Tip tip = scout_file_bytes(file);
    EXPECT_EQ(tip.reading.details, c.details) << c.what;
    EXPECT_EQ(tip.chopped, c.chopped) << c.what;
    EXPECT_EQ(tip.corrupted, c.corrupted) << c.what;
    EXPECT_EQ(tip.seconds, 0) << c.what;
  }
}

TEST(Flv, the_metadata_reads_at_most_256_properties) {
  struct Case {
    int before;
    double seconds;
  };
  // After 255 null properties the duration is the 256th and is read; after 256 it is the 257th, so
  // the last tag's 0.48 s is used.
  for (const Case c : {Case{255, 5.0}, Case{256, 0.48}}) {
    ByteVector properties;
    for (int i = 0; i < c.before; ++i) append(properties, cat({amf_name("x"), ByteVector{5}}));
    append(properties, amf_number("duration", 5));
    // Shape 3 is an object, which carries no count, so the fixed limit of 256 is what stops the
    // reading.
    const ByteVector metadata = cat({on_meta_data(), ByteVector{3}, properties, amf_end()});
    EXPECT_EQ(scout_file_bytes(flv_file(metadata)).seconds, c.seconds) << c.before;
  }
}

TEST(Flv, a_file_of_the_signature_alone) {
  // The flags byte at offset 4 is already missing, but the format is set before that read and is
  // still reported.
  const Tip tip = scout_file_bytes(text_bytes("FLV\x01"));
  EXPECT_EQ(tip.format, "flv");
  EXPECT_EQ(tip.reading.details, "past the end of the file");
  EXPECT_TRUE(tip.chopped);
}

}  // namespace
}  // namespace tarvo::scout
