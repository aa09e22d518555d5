// The ASF, AVI, MPEG and RealMedia readers on files built in the test.
#include <gtest/gtest.h>

#include <string_view>

#include "tarvo/scout/formats/timed_test_bytes.h"
#include "tarvo/scout/scout_test_bytes.h"

using namespace std::string_view_literals;

namespace tarvo::scout {
namespace {

using namespace testing;

// Builds small ASF, AVI, MPEG and RealMedia files byte by byte, scouts them and checks the kind,
// picture size, running time and details text that come back. The builders nest from the inside
// out: a body is laid out first, then wrapped in a header whose size is worked out from it, unless
// a case states another size to see how the walk ends. Whole files go through scout_bytes; where
// the test is about which part of a file is asked for next, scout_slices gets the first slice and,
// on the second call, the window. The limits on the length of a walk are tested at the last count
// that passes and the first that does not.
constexpr std::string_view header_guid = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv;
// The sv suffix matters: these identifiers hold zero bytes, and a view made from a plain literal
// would end at the first of them.
constexpr std::string_view stream_guid = "\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65"sv;
constexpr std::string_view file_guid = "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65"sv;
constexpr std::string_view audio_guid = "\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B"sv;
constexpr std::string_view video_guid = "\xC0\xEF\x19\xBC\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B"sv;
// Differs from the header's identifier in its first byte alone, so it stands for an object the
// reader does not know and has to step over.
constexpr std::string_view other_guid = "\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv;

// The File Properties Object's body (after its 24-byte header).
ByteVector file_properties(std::uint64_t created, std::uint64_t duration, std::uint64_t preroll,
                           std::uint32_t flags = 2) {
  // The fields have fixed places in the body: the creation date at 24, the play duration at 40,
  // the preroll at 56 and the flags at 64. Adding or dropping a put shifts those after it.
  ByteVector b(16, 0);  // file id
  put(b, 100000, 8, ByteOrder::Little);  // file size
  put(b, created, 8, ByteOrder::Little);
  put(b, 10, 8, ByteOrder::Little);  // packets
  // The duration counts 100-nanosecond units but the preroll counts milliseconds, so 30000000 and
  // 1000 stand for 3 s and 1 s.
  put(b, duration, 8, ByteOrder::Little);
  put(b, duration, 8, ByteOrder::Little);  // send duration
  put(b, preroll, 8, ByteOrder::Little);
  // Bit 0 marks a broadcast, for which the reader gives neither duration nor date; the default of
  // 2 leaves that bit clear.
  put(b, flags, 4, ByteOrder::Little);
  b.resize(80, 0);
  return asf_object(file_guid, b);
}

// The type takes 16 bytes and the fixed fields run to 54, where a video stream's width and height
// begin. An audio stream goes through the same layout with both left at 0.
ByteVector stream_properties(std::string_view type, std::uint32_t width = 0, std::uint32_t height = 0) {
  ByteVector b;
  append(b, type);
  b.resize(54, 0);  // error correction type, time offset, lengths, flags, reserved
  put(b, width, 4, ByteOrder::Little);
  put(b, height, 4, ByteOrder::Little);
  b.resize(90, 0);
  return asf_object(stream_guid, b);
}

ByteVector asf(std::initializer_list<ByteVector> objects, std::optional<std::uint64_t> header_size = std::nullopt) {
  ByteVector children;
  for (const ByteVector& o : objects) append(children, o);
  ByteVector b;
  append(b, header_guid);
  // 30 is the header object's own length: 16 bytes of identifier, 8 of size, 4 of child count and
  // the 2 bytes below. A stated header_size moves the end of the walk without moving the children.
  put(b, header_size.value_or(30 + children.size()), 8, ByteOrder::Little);
  put(b, objects.size(), 4, ByteOrder::Little);
  b.insert(b.end(), {1, 2});
  append(b, children);
  // These zeros follow the header. A walk that goes on into them reads an object of size 0, which
  // is less than the 24 bytes of an object header.
  ByteVector data(50, 0);
  append(b, data);
  return b;
}

// 2020-01-01 00:00 UTC in 100-nanosecond units from 1601.
constexpr std::uint64_t new_year_2020 = (1577836800ull + 11644473600ull) * 10000000;

// The audio stream comes first and the file properties last, so the result must not hang on the
// order of the objects: one video stream is enough to make the kind video. The running time is 3 s
// - 1 s = 2 s.
TEST(Asf, duration_less_preroll_the_created_date_and_the_streams) {
  const Tip tip = scout_bytes(asf({stream_properties(audio_guid), stream_properties(video_guid, 320, 240),
                                   stream_properties(video_guid, 640, 480),
                                   file_properties(new_year_2020, 30000000, 1000)}))
                      .tip;
  EXPECT_EQ(tip.format, "asf");
  EXPECT_EQ(tip.kind, "video");
  EXPECT_EQ(tip.raster, (Size{320, 240})) << "the first video stream's";
  EXPECT_EQ(tip.seconds, 30000000.0 / 10000000 - 1000.0 / 1000);
  EXPECT_EQ(tip.dates.created, (When{1577836800000.0, 0, true}));
  EXPECT_EQ(tip.taken.from, "Created");
  EXPECT_FALSE(tip.reading.trouble);
}

TEST(Asf, endings) {
  struct Case {
    const char* what;
    ByteVector bytes;
    std::string_view kind;
    double seconds;
    std::string_view details;
    bool created = false;
  };
  // What was found before a walk ends badly is kept, as the last row shows with its 1.0 s. A
  // preroll longer than the duration gives 0, not 2 - 5 = -3. In the overflow row the child starts
  // at 30 and states 2^64 - 11 bytes, so its end would wrap round to 19; the header states the
  // largest size there so that its own end does not cut the walk short first. A header of 30 bytes
  // ends where its first child starts, so the video stream is not seen.
  const Case cases[] = {
      {"a broadcast: no seconds, no date", asf({file_properties(new_year_2020, 30000000, 0, 1)}), "", 0, ""},
      {"duration 2 s less a preroll of 5 s", asf({file_properties(new_year_2020, 20000000, 5000)}), "", 0, "", true},
      {"no creation date", asf({file_properties(0, 20000000, 0)}), "", 2.0, ""},
      {"audio streams alone", asf({stream_properties(audio_guid), stream_properties(other_guid)}), "audio", 0, ""},
      {"an object shorter than its header", asf({asf_object(other_guid, {}, 23)}), "", 0,
       "an object shorter than its header"},
      {"an object whose size overflows", asf({asf_object(other_guid, {}, ~0ull - 10)}, ~0ull), "", 0,
       "an offset sum that overflows"},
      {"a header that says it ends before its first child", asf({stream_properties(video_guid, 8, 8)}, 30), "", 0, ""},
      {"a header size past its children walks on into the data", asf({file_properties(0, 10000000, 0)}, 1000000), "",
       1.0, "an object shorter than its header"},
  };
  for (const Case& c : cases) {
    const Tip tip = scout_bytes(c.bytes).tip;
    EXPECT_EQ(tip.format, "asf") << c.what;
    EXPECT_EQ(tip.kind, c.kind) << c.what;
    EXPECT_EQ(tip.seconds, c.seconds) << c.what;
    EXPECT_EQ(tip.reading.details, c.details) << c.what;
    // The broadcast row does carry a creation date, so a stamp of 0 there shows that the flag
    // suppresses it.
    EXPECT_EQ(tip.dates.created.stamp != 0, c.created) << c.what;
  }
}

TEST(Asf, the_walk_examines_256_children) {
  // With 255 objects before them the file properties are the 256th child and still read; with 256
  // they are the 257th and missed. Reaching the limit is no trouble, so the details stay empty in
  // both cases.
  for (const unsigned before : {254u, 255u, 256u, 299u}) {
    ByteVector children;
    for (unsigned i = 0; i < before; ++i) append(children, asf_object(other_guid, {}));
    append(children, file_properties(0, 10000000, 0));
    ByteVector b;
    append(b, header_guid);
    put(b, 30 + children.size(), 8, ByteOrder::Little);
    // The child count is left at 0 here and the children are still expected to be found, so the
    // walk goes by the header's size and not by the count.
    b.resize(30, 0);
    append(b, children);
    const Tip tip = scout_bytes(b).tip;
    const std::string what = std::to_string(before) + " objects before the file properties";
    EXPECT_EQ(tip.seconds, before < 256 ? 1.0 : 0.0) << what;
    EXPECT_EQ(tip.reading.details, "") << what;
  }
}

// The padding object takes 24 + 70000 bytes, so the next child starts at 30 + 70024 = 70054,
// beyond the first slice of 64 KiB. The reader must skip the padding by its size and ask for a
// window at that offset.
TEST(Asf, a_header_larger_than_the_tip_reads_on_in_the_window) {
  const ByteVector padding = asf_object(other_guid, ByteVector(70000, 0));
  const ByteVector file = asf({padding, stream_properties(video_guid, 176, 144), file_properties(0, 50000000, 0)});
  const Scouted first = scout_slices(Bytes(file).first(window_size), std::nullopt, file.size());
  EXPECT_EQ(first.wanted_offset, 30 + padding.size());
  EXPECT_EQ(first.tip.reading.details, "not in the slices");
  EXPECT_EQ(first.tip.kind, "") << "the kind waits for the walk's end";
  const Tip second = scout_bytes(file).tip;
  EXPECT_EQ(second.kind, "video");
  EXPECT_EQ(second.raster, (Size{176, 144}));
  EXPECT_EQ(second.seconds, 5.0);
  EXPECT_EQ(second.reading.reads, 2u);
}

// The reader takes the frame period in microseconds from offset 0, the frame count from 16 and the
// width and height from 32 and 36; the zeros between hold those places.
ByteVector avih(std::uint32_t period, std::uint32_t frames, std::uint32_t width, std::uint32_t height) {
  ByteVector d = numbers({{period, 4}, {0, 4}, {0, 4}, {0, 4}, {frames, 4}, {0, 4}, {1, 4}, {0, 4}, {width, 4},
                          {height, 4}},
                         ByteOrder::Little);
  d.resize(56, 0);
  return riff_chunk("avih", d);
}

// What is in before comes ahead of the header list, so a test can make the walk pass over chunks
// and lists to reach it.
ByteVector avi(const ByteVector& before, const ByteVector& header_children) {
  ByteVector c = before;
  append(c, riff_list("hdrl", header_children));
  append(c, riff_list("movi", ByteVector(16, 0)));
  return riff_form("AVI ", c);
}

ByteVector odml(std::uint32_t frames) {
  return riff_list("odml", riff_chunk("dmlh", numbers({{frames, 4}, {0, 4}}, ByteOrder::Little)));
}

// The time is frames times microseconds: 90000 x 40000 us = 3600 s. A dmlh count above 0 wins over
// the main header's, so 250 frames give 10 s where the header's 100 would give 4 s.
TEST(Avi, frames_times_the_frame_period) {
  const ByteVector strl = riff_list("strl", riff_chunk("strh", ByteVector(56, 0)));
  auto with = [](std::initializer_list<ByteVector> parts) {
    ByteVector b;
    for (const ByteVector& p : parts) append(b, p);
    return b;
  };
  struct Case {
    const char* what;
    ByteVector bytes;
    Size raster;
    double seconds;
    std::string_view details;
    bool corrupted = false;
    bool chopped = false;
  };
  // A missing or unusable main header counts as corrupted, while a walk that reaches the end
  // without a header list counts as chopped. A width of 0 drops the whole size but keeps the time.
  // The JUNK chunk has an odd length of 31, so the walk must also step over its padding byte to
  // find the next chunk.
  const Case cases[] = {
      {"90,000 frames at 40,000 us, a dmlh of 0", avi({}, with({avih(40000, 90000, 640, 480), strl, odml(0)})),
       {640, 480}, 3600.0, ""},
      {"a dmlh count replaces the main header's", avi({}, with({avih(40000, 100, 640, 480), odml(250)})),
       {640, 480}, 10.0, ""},
      {"an odml list without dmlh is passed over", avi({}, with({avih(40000, 100, 640, 480), riff_list("odml", {})})),
       {640, 480}, 4.0, ""},
      {"a width of 0", avi({}, with({avih(40000, 25, 0, 480)})), {}, 1.0, "no size in the main header", true},
      {"a period of 0", avi({}, with({avih(0, 25, 64, 48)})), {64, 48}, 0, ""},
      {"junk and info lists before the header list", avi(with({riff_chunk("JUNK", ByteVector(31, 0)),
                                                                riff_list("INFO", ByteVector(8, 0))}),
                                                          with({avih(40000, 25, 64, 48)})),
       {64, 48}, 1.0, ""},
      {"no main header in the header list", avi({}, with({strl})), {}, 0, "no such chunk", true},
      {"no header list: the walk runs off the end", riff_form("AVI ", riff_list("movi", ByteVector(16, 0))), {}, 0,
       "past the end of the file", false, true},
  };
  for (const Case& c : cases) {
    const Tip tip = scout_bytes(c.bytes).tip;
    EXPECT_EQ(tip.format, "avi") << c.what;
    EXPECT_EQ(tip.kind, "video") << c.what;
    EXPECT_EQ(tip.raster, c.raster) << c.what;
    EXPECT_EQ(tip.seconds, c.seconds) << c.what;
    EXPECT_EQ(tip.reading.details, c.details) << c.what;
    EXPECT_EQ(tip.corrupted, c.corrupted) << c.what;
    EXPECT_EQ(tip.chopped, c.chopped) << c.what;
  }
}

TEST(Avi, chunks_in_a_row_and_lists_of_other_types_are_counted_apart) {
  struct Case {
    unsigned lists;   // lists of other types before the header list
    unsigned chunks;  // plain chunks before each of those lists, and before the header list
    std::string_view details;
  };
  // The header list itself uses up a place: 255 chunks before it make it the 256th in the row, 255
  // lists make it the 256th list, and one more of either is too many. The third row passes with 4
  // x 255 = 1020 chunks in all, since no single row of them is longer than 255.
  const Case cases[] = {
      {0, 255, ""},
      {0, 256, "more chunks than the walk allows"},
      {3, 255, ""},  // the count starts afresh after each list
      {255, 0, ""},
      {256, 0, "more lists than the walk allows"},
  };
  for (const Case& c : cases) {
    ByteVector before;
    // Runs once more than there are lists, because the last row of chunks stands directly before
    // the header list.
    for (unsigned l = 0; l <= c.lists; ++l) {
      for (unsigned i = 0; i < c.chunks; ++i) append(before, riff_chunk("JUNK", {}));
      if (l < c.lists) append(before, riff_list("INFO", {}));
    }
    const Tip tip = scout_bytes(avi(before, avih(40000, 25, 64, 48))).tip;
    EXPECT_EQ(tip.reading.details, c.details) << c.lists << " lists, " << c.chunks << " chunks";
  }
}

// An MPEG program stream: a pack, a sequence header, then what follows.
ByteVector program(std::uint64_t first_scr, const ByteVector& header, std::initializer_list<ByteVector> more) {
  ByteVector b = mpeg1_pack(first_scr);
  append(b, header);
  for (const ByteVector& m : more) append(b, m);
  return b;
}

// Clock references tick at 90000 a second, and the time is the last less the first: 900 + 270000
// less 900 gives 3.0 s. It stays 0 when the last is below the first. The MPEG-2 aspect is worked
// out from the picture: a 4:3 display of 720 x 576 gives 4 x 576 to 3 x 720, or 2304 to 2160.
TEST(Mpeg, size_aspect_and_the_span_of_clock_references) {
  const ByteVector mpeg1 = sequence_header(352, 288, 3);
  ByteVector mpeg2 = sequence_header(720, 576, 2);
  append(mpeg2, sequence_extension());
  struct Case {
    const char* what;
    ByteVector bytes;
    Size raster;
    Fraction pixel_aspect;
    double seconds;
    std::string_view details;
  };
  // Time and size are found apart from each other: packs without a sequence header still give 1.0
  // s, and a first pack that cannot be read still leaves the size. The details then name the part
  // that is missing.
  const Case cases[] = {
      {"an elementary stream without packs", [&] {
         ByteVector b = mpeg1;
         b.resize(200, 0);
         return b;
       }(),
       {352, 288}, {64, 45}, 0, ""},
      {"a program stream of 40,000 bytes, all in the tip", [&] {
         ByteVector b = program(900, mpeg1, {});
         // Puts the last pack, 12 bytes long, 14 bytes before the end. The filler of 0xAA cannot
         // be taken for a start code.
         b.resize(40000 - 14, 0xAA);
         append(b, mpeg1_pack(900 + 90000 * 3));
         b.resize(40000, 0);
         return b;
       }(),
       {352, 288}, {64, 45}, 3.0, ""},
      {"the last clock below the first", program(90000, mpeg1, {ByteVector(100, 0), mpeg1_pack(10)}), {352, 288},
       {64, 45}, 0, ""},
      {"MPEG-2: 720 x 576 with code 2", program(0, mpeg2, {ByteVector(100, 0)}), {720, 576}, {2304, 2160}, 0, ""},
      {"MPEG-2 packs", [&] {
         ByteVector b = mpeg2_pack(5);
         append(b, mpeg2);
         b.resize(500, 0);
         append(b, mpeg2_pack(5 + 45000));
         return b;
       }(),
       {720, 576}, {2304, 2160}, 0.5, ""},
      {"a bad pack at the end is passed over for the one before", [&] {
         ByteVector b = program(0, mpeg1, {ByteVector(100, 0), mpeg1_pack(180000)});
         // Has a pack's start code but no valid clock bytes, so the search must go further back,
         // to the pack of 180000 ticks = 2.0 s.
         append(b, ByteVector{0, 0, 1, 0xBA, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0});
         return b;
       }(),
       {352, 288}, {64, 45}, 2.0, ""},
      {"packs without a sequence header", [&] {
         ByteVector b = mpeg1_pack(0);
         b.resize(300, 0);
         append(b, mpeg1_pack(90000));
         return b;
       }(),
       {}, {}, 1.0, "no sequence header in the slices"},
      {"a zero width", program(0, sequence_header(0, 288, 3), {}), {}, {}, 0, "no size in the sequence header"},
      {"a first pack that is not one", [&] {
         ByteVector b{0, 0, 1, 0xBA, 0, 0, 0, 0, 0, 0, 0, 0};
         append(b, mpeg1);
         return b;
       }(),
       {352, 288}, {64, 45}, 0, "not a pack header"},
  };
  for (const Case& c : cases) {
    const Tip tip = scout_bytes(c.bytes).tip;
    EXPECT_EQ(tip.format, "mpeg") << c.what;
    EXPECT_EQ(tip.kind, "video") << c.what;
    EXPECT_EQ(tip.raster, c.raster) << c.what;
    EXPECT_EQ(tip.pixel_aspect, c.pixel_aspect) << c.what;
    EXPECT_EQ(tip.seconds, c.seconds) << c.what;
    EXPECT_EQ(tip.reading.details, c.details) << c.what;
  }
}

// The same code means different things: MPEG-1 looks up a pixel aspect, while MPEG-2 codes from 2
// up name a display shape that is divided by the picture's. Code 3 at 640 x 480 is 16:9, so the
// pixels are 16 x 480 to 9 x 640, which is 4 to 3. Codes without a meaning give 0 over 0.
TEST(Mpeg, the_aspect_codes_of_mpeg_1_and_2) {
  struct Case {
    unsigned code;
    bool mpeg2;
    Fraction pixel_aspect;
  };
  const Case cases[] = {
      {0, false, {0, 0}},       {1, false, {1, 1}},         {2, false, {49, 33}},   {8, false, {178, 163}},
      {14, false, {134, 161}},  {15, false, {0, 0}},        {1, true, {1, 1}},      {3, true, {16 * 480, 9 * 640}},
      {4, true, {221 * 480, 100 * 640}}, {5, true, {0, 0}},
  };
  for (const Case& c : cases) {
    ByteVector b = sequence_header(640, 480, c.code);
    // The extension after the sequence header is what tells the reader that the stream is MPEG-2.
    if (c.mpeg2) append(b, sequence_extension());
    b.resize(100, 0);
    EXPECT_EQ(scout_bytes(b).tip.pixel_aspect, c.pixel_aspect) << c.code << (c.mpeg2 ? " mpeg-2" : " mpeg-1");
  }
}

TEST(Mpeg, a_large_program_stream_reads_its_last_pack_from_the_end_window) {
  // Only the size is 10 MiB; the bytes themselves are never built. The window asked for is the
  // last 64 KiB: 10485760 - 65536 = 10420224.
  const std::uint64_t size = 10 * 1024 * 1024;
  ByteVector tip = program(3600, sequence_header(352, 240, 1), {});
  tip.resize(window_size, 0);
  const Scouted first = scout_slices(tip, std::nullopt, size);
  EXPECT_EQ(first.wanted_offset, 10420224u);
  EXPECT_EQ(first.tip.reading.details, "clock reference at the end");

  // The pack starts 100 bytes before the window's end, with zeros after it, so it has to be
  // searched for. Its reference is 60 x 90000 ticks above the first, hence 60 s.
  ByteVector window(window_size - 100, 0);
  append(window, mpeg1_pack(3600 + 90000 * 60));
  window.resize(window_size, 0);
  const Tip second = scout_slices(tip, Window{10420224, window}, size).tip;
  EXPECT_EQ(second.seconds, 60.0);
  EXPECT_EQ(second.reading.details, "");
  EXPECT_EQ(second.reading.reads, 2u);
}

// "RIFF", the size and "CDXA" take 12 bytes and the stream follows at once, without a chunk header
// of its own.
TEST(Mpeg, a_video_cd_form_holds_the_stream_from_offset_12) {
  ByteVector stream = program(0, sequence_header(352, 288, 12), {ByteVector(64, 0), mpeg1_pack(45000)});
  const Tip tip = scout_bytes(riff_form("CDXA", stream)).tip;
  EXPECT_EQ(tip.format, "mpeg");
  EXPECT_EQ(tip.raster, (Size{352, 288}));
  EXPECT_EQ(tip.pixel_aspect, (Fraction{200, 219}));
  EXPECT_EQ(tip.seconds, 0.5);
}

// The stated size counts the 8 bytes of code and size as well as the body, unlike a RIFF chunk's,
// and is big-endian.
ByteVector rm_chunk(std::string_view code, const ByteVector& body, std::optional<std::uint32_t> stated = {}) {
  ByteVector b;
  append(b, code);
  put(b, stated.value_or(static_cast<std::uint32_t>(8 + body.size())), 4, ByteOrder::Big);
  append(b, body);
  return b;
}
ByteVector rm_header() { return rm_chunk(".RMF", ByteVector(10, 0)); }
// The duration lies 22 bytes into the body and is in milliseconds, so 2020 reads as 2.02 s.
ByteVector rm_prop(std::uint32_t duration_ms) {
  ByteVector b(22, 0);  // version, bitrates, packet sizes, packets
  put(b, duration_ms, 4, ByteOrder::Big);
  b.resize(42, 0);
  return rm_chunk("PROP", b);
}
ByteVector rm_mdpr(std::string_view mime, std::uint16_t width = 0, std::uint16_t height = 0) {
  ByteVector b(32, 0);  // version .. duration
  b.push_back(5);
  // The stream name is "audio" even in the video streams, so a test that expects video also shows
  // that the kind comes from the MIME type. The name and the type each follow a length byte, so a
  // wrong length would shift what comes after.
  append(b, "audio");
  b.push_back(static_cast<std::uint8_t>(mime.size()));
  append(b, mime);
  // Audio streams get this block too, with a size of 0 x 0. The width is at offset 12 and the
  // height at 14, behind 4 bytes and the two four-letter tags.
  ByteVector specific(4, 0);
  append(specific, "VIDORV10");
  put(specific, width, 2, ByteOrder::Big);
  put(specific, height, 2, ByteOrder::Big);
  specific.resize(26, 0);
  put(b, specific.size(), 4, ByteOrder::Big);
  append(b, specific);
  return rm_chunk("MDPR", b);
}
// The data chunk ends the walk; without it, and without an index, the walk goes on to the end of
// the file and the tip is marked as chopped.
ByteVector rm(std::initializer_list<ByteVector> chunks, bool data = true) {
  ByteVector b = rm_header();
  for (const ByteVector& c : chunks) append(b, c);
  if (data) append(b, rm_chunk("DATA", ByteVector(10, 0)));
  return b;
}

TEST(RealMedia, duration_streams_and_the_first_video_size) {
  struct Case {
    const char* what;
    ByteVector bytes;
    std::string_view kind;
    Size raster;
    double seconds;
    std::string_view details;
    bool chopped = false;
  };
  // The kind needs the six characters of "audio/" or "video/", so a bare "video" gives none. A
  // size of 9 covers the code and size fields but is still too short for a chunk. The index stops
  // the walk, so the 5 s in the properties after it are not read.
  const Case cases[] = {
      {"video and audio", rm({rm_prop(2020), rm_mdpr("audio/x-pn-realaudio"), rm_mdpr("video/x-pn-realvideo", 320, 240),
                              rm_mdpr("video/x-pn-realvideo", 640, 480)}),
       "video", {320, 240}, 2.02, ""},
      {"audio alone", rm({rm_prop(1000), rm_mdpr("audio/x-pn-realaudio")}), "audio", {}, 1.0, ""},
      {"a duration of 0", rm({rm_prop(0)}), "", {}, 0, ""},
      {"a MIME type shorter than 6 bytes", rm({rm_mdpr("video")}), "", {}, 0, ""},
      {"a video stream without VIDO data", rm({[] {
         ByteVector m = rm_mdpr("video/x-pn-realvideo", 320, 240);
         // The block is the last 26 bytes of the chunk and its tag starts 4 bytes in, so this
         // turns "VIDO" into "XIDO": still a video stream, but with no size to read.
         m[m.size() - 26 + 4] = 'X';
         return m;
       }()}),
       "video", {}, 0, ""},
      {"a chunk of size 9", rm({rm_chunk("CONT", {}, 9)}), "", {}, 0, "a chunk shorter than its header"},
      {"the index ends the walk", rm({rm_chunk("INDX", ByteVector(10, 0)), rm_prop(5000)}, false), "", {}, 0, ""},
      {"no data chunk: the walk runs off the end", rm({rm_prop(1000)}, false), "", {}, 1.0,
       "past the end of the file", true},
  };
  for (const Case& c : cases) {
    const Tip tip = scout_bytes(c.bytes).tip;
    EXPECT_EQ(tip.format, "realmedia") << c.what;
    EXPECT_EQ(tip.kind, c.kind) << c.what;
    EXPECT_EQ(tip.raster, c.raster) << c.what;
    EXPECT_EQ(tip.seconds, c.seconds) << c.what;
    EXPECT_EQ(tip.reading.details, c.details) << c.what;
    EXPECT_EQ(tip.chopped, c.chopped) << c.what;
  }
}

TEST(RealMedia, the_walk_ends_quietly_at_its_256th_chunk) {
  for (const unsigned before : {254u, 255u, 256u}) {
    ByteVector b = rm_header();
    // Starts at 1 because the file header is the first chunk, so before counts it too. With 255
    // before them the properties are the 256th chunk, read just as the walk ends; with 256 they
    // come too late and the time stays 0.
    for (unsigned i = 1; i < before; ++i) append(b, rm_chunk("CONT", ByteVector(2, 0)));
    append(b, rm_prop(3000));
    const Tip tip = scout_bytes(b).tip;
    // With the properties as chunk 255 the walk goes on past the file's end.
    const std::string what = "the properties as chunk " + std::to_string(before + 1);
    EXPECT_EQ(tip.seconds, before <= 255 ? 3.0 : 0.0) << what;
    EXPECT_EQ(tip.reading.details, before == 254 ? "past the end of the file" : "") << what;
  }
}

}  // namespace
}  // namespace tarvo::scout
