// The audio readers on files built in the test: Sun audio, MPEG audio (with
// its tag, frame search and VBR headers), Ogg, WAV, AIFF and FLAC.
#include <gtest/gtest.h>

#include <cmath>

#include "tarvo/scout/formats/mpeg_audio_frame.h"
#include "tarvo/scout/formats/timed_test_bytes.h"
#include "tarvo/scout/scout_test_bytes.h"

namespace tarvo::scout {
namespace {

using namespace testing;

// Builds small audio files byte by byte and checks the scout's answer for each. In the tables of
// cases a builder makes the bytes, scout_bytes runs the scout on them, and expect compares the
// names, the running time, the details and the two trouble flags. The defaults describe a parse
// without trouble, so a case spells out a flag only when it should be set. Tests of files longer
// than the first slice call scout_slices directly, to see which window the first pass asks for or
// to hand over a chosen one.
struct Expect {
  std::string_view format;
  std::string_view kind;
  double seconds = 0;
  std::string_view details;
  bool corrupted = false;
  bool chopped = false;
};

// The cases of a table share one call, so what goes into every message to tell which of them
// failed.
void expect(const Tip& tip, const Expect& e, const std::string& what) {
  EXPECT_EQ(tip.format, e.format) << what;
  EXPECT_EQ(tip.kind, e.kind) << what;
  // Seconds are compared exactly, without a tolerance. An expected value should therefore be
  // written as the sum the reader does, such as 1000.0 * 1152 / 44100, and not as a rounded
  // decimal.
  EXPECT_EQ(tip.seconds, e.seconds) << what;
  EXPECT_EQ(tip.reading.details, e.details) << what;
  EXPECT_EQ(tip.corrupted, e.corrupted) << what;
  EXPECT_EQ(tip.chopped, e.chopped) << what;
}

// Sun audio: data size, encoding, rate and channels after ".snd" and the
// header size.
ByteVector au(std::uint32_t data_size, std::uint32_t encoding, std::uint32_t rate, std::uint32_t channels) {
  ByteVector b;
  append(b, ".snd");
  // The first number is the header size, 24: the four bytes of the mark and five numbers of four
  // bytes.
  append(b, numbers({{24, 4}, {data_size, 4}, {encoding, 4}, {rate, 4}, {channels, 4}}, ByteOrder::Big));
  // 40 zero bytes follow the header, whatever data_size claims. The reader times the file by the
  // stated size, so the bytes need not be there.
  b.resize(64, 0);
  return b;
}

// The first case is 176400 / (2 channels * 44100 * 2 bytes) = 1 second. Encodings 0, 8 and 28 lie
// just outside the known values. An unknown encoding or an unfilled size gives details without a
// flag, a rate or channel count of 0 sets corrupted, and a header cut short sets chopped.
TEST(Au, running_time_from_the_data_size_and_the_sample_bytes) {
  struct Case {
    const char* what;
    ByteVector bytes;
    Expect expect;
  };
  const Case cases[] = {
      {"16-bit stereo at 44100 for a second", au(176400, 3, 44100, 2), {"au", "audio", 1.0, ""}},
      {"8-bit mu-law", au(8000, 1, 8000, 1), {"au", "audio", 1.0, ""}},
      {"encoding 2", au(4000, 2, 8000, 1), {"au", "audio", 0.5, ""}},
      {"encoding 27 is one byte", au(8000, 27, 8000, 1), {"au", "audio", 1.0, ""}},
      {"24-bit", au(24000, 4, 8000, 1), {"au", "audio", 1.0, ""}},
      {"32-bit integer", au(32000, 5, 8000, 1), {"au", "audio", 1.0, ""}},
      {"32-bit float", au(32000, 6, 8000, 1), {"au", "audio", 1.0, ""}},
      {"64-bit float", au(64000, 7, 8000, 1), {"au", "audio", 1.0, ""}},
      {"a data size never filled in", au(0xFFFFFFFF, 3, 44100, 2),
       {"au", "audio", 0, "a data size the writer never filled in"}},
      {"encoding 23", au(100, 23, 44100, 2), {"au", "audio", 0, "an encoding the reader does not know"}},
      {"encoding 0", au(100, 0, 44100, 2), {"au", "audio", 0, "an encoding the reader does not know"}},
      {"encoding 8", au(100, 8, 44100, 2), {"au", "audio", 0, "an encoding the reader does not know"}},
      {"encoding 28", au(100, 28, 44100, 2), {"au", "audio", 0, "an encoding the reader does not know"}},
      {"0 channels", au(176400, 3, 44100, 0), {"au", "audio", 0, "no sample rate", true}},
      {"a rate of 0", au(176400, 3, 0, 2), {"au", "audio", 0, "no sample rate", true}},
      {"no data", au(0, 3, 44100, 2), {"au", "audio", 0, ""}},
      {"the header cut short", ByteVector{'.', 's', 'n', 'd', 0, 0, 0, 24, 0, 0},
       {"au", "audio", 0, "past the end of the file", false, true}},
  };
  for (const Case& c : cases) expect(scout_bytes(c.bytes).tip, c.expect, c.what);
}

TEST(MpegAudioFrame, headers_by_version_layer_and_padding) {
  struct Case {
    const char* what;
    ByteVector bytes;
    FrameHeader header;
  };
  const Case cases[] = {
      {"MPEG-1 Layer III 128 kbit/s 44100 Hz", {0xFF, 0xFB, 0x90, 0x00}, {true, 32, 417, 128, 44100, 1152, 1}},
      {"with padding", {0xFF, 0xFB, 0x92, 0x00}, {true, 32, 418, 128, 44100, 1152, 1}},
      {"single channel", {0xFF, 0xFB, 0x90, 0xC0}, {true, 17, 417, 128, 44100, 1152, 1}},
      {"MPEG-1 Layer I 288 kbit/s", {0xFF, 0xFF, 0x90, 0x00}, {true, 32, (12000 * 288 / 44100) * 4, 288, 44100, 384, 3}},
      {"MPEG-1 Layer II 160 kbit/s", {0xFF, 0xFD, 0x90, 0x00}, {true, 32, 144 * 160 * 1000 / 44100, 160, 44100, 1152, 2}},
      {"MPEG-2 Layer III 64 kbit/s 22050 Hz", {0xFF, 0xF3, 0x80, 0x00}, {true, 17, 72 * 64 * 1000 / 22050, 64, 22050, 576, 1}},
      {"MPEG-2 single channel", {0xFF, 0xF3, 0x80, 0xC0}, {true, 9, 72 * 64 * 1000 / 22050, 64, 22050, 576, 1}},
      {"MPEG-2.5 8000 Hz", {0xFF, 0xE3, 0x88, 0x00}, {true, 17, 72 * 64 * 1000 / 8000, 64, 8000, 576, 1}},
      {"MPEG-2 Layer II 576 is only Layer III's", {0xFF, 0xF5, 0x80, 0x00}, {true, 17, 144 * 64 * 1000 / 22050, 64, 22050, 1152, 2}},
      {"version 1 is reserved", {0xFF, 0xEB, 0x90, 0x00}, {}},
      {"layer 0 is reserved", {0xFF, 0xF9, 0x90, 0x00}, {}},
      {"bitrate index 0", {0xFF, 0xFB, 0x00, 0x00}, {}},
      {"bitrate index 15", {0xFF, 0xFB, 0xF0, 0x00}, {}},
      {"sample-rate index 3", {0xFF, 0xFB, 0x9C, 0x00}, {}},
      {"a second byte below E0", {0xFF, 0xDB, 0x90, 0x00}, {}},
      {"not held", {0xFF, 0xFB, 0x90}, {}},
  };
  for (const Case& c : cases) {
    Slices s{c.bytes, {}, 0, 1000, 0};
    const FrameHeader h = read_frame_header(s, 0);
    EXPECT_EQ(h.valid, c.header.valid) << c.what;
    // For a rejected header nothing but valid is checked; its other fields carry no promise.
    if (!c.header.valid) continue;
    EXPECT_EQ(h.side_info, c.header.side_info) << c.what;
    EXPECT_EQ(h.length, c.header.length) << c.what;
    EXPECT_EQ(h.bitrate, c.header.bitrate) << c.what;
    EXPECT_EQ(h.sample_rate, c.header.sample_rate) << c.what;
    EXPECT_EQ(h.samples_per_frame, c.header.samples_per_frame) << c.what;
    EXPECT_EQ(h.layer, c.header.layer) << c.what;
  }
}

// tag_end is the offset of the first byte after the tag, counted from the start of the file with
// the tag's own header included. It must be at least 10, the length of that header, or the resize
// would cut into it; 10 itself makes an empty tag.
ByteVector tagged(std::uint64_t tag_end, std::initializer_list<ByteVector> after, std::uint8_t flags = 0) {
  ByteVector b = id3_header(tag_end, flags);
  b.resize(tag_end, 0);
  for (const ByteVector& part : after) append(b, part);
  return b;
}

// A Layer III frame whose side information is followed by a VBR header.
ByteVector vbr_frame(std::initializer_list<int> header, std::size_t side_info, std::string_view mark,
                     std::uint32_t flags, std::uint32_t frames, std::size_t length) {
  // The frame starts out as just its four header bytes and the side information, so the mark lands
  // right behind them: at 36 for 32 bytes of side information, at 21 for 17.
  ByteVector b = mpeg_frame(header, 4 + side_info, 0);
  append(b, mark);
  put(b, flags, 4, ByteOrder::Big);
  put(b, frames, 4, ByteOrder::Big);
  // Padding to the frame's full length puts the next frame's header where this frame's length says
  // it is.
  b.resize(length, 0);
  return b;
}

TEST(Mp3, running_time_from_the_bitrate_or_the_vbr_frame_count) {
  const ByteVector frames[] = {mp3_frame(), mp3_frame(), mp3_frame()};
  // Bit 0 of the flags says that a frame count follows, so this header gives 1000 * 1152 / 44100
  // seconds whatever the file size.
  const ByteVector xing = vbr_frame({0xFF, 0xFB, 0x90, 0x00}, 32, "Xing", 1, 1000, 417);
  // Flags of 6 leave bit 0 clear. The number 1000 is still written, so a reader that ignored the
  // flags would give the wrong time.
  const ByteVector info_without_frames = vbr_frame({0xFF, 0xFB, 0x90, 0x00}, 32, "Info", 6, 1000, 417);
  const ByteVector mono_xing = vbr_frame({0xFF, 0xFB, 0x90, 0xC0}, 17, "Xing", 3, 500, 417);
  // The length is 72 * 64000 / 22050 rounded down, 208, so two such frames in a row line up.
  const ByteVector mpeg2_xing = vbr_frame({0xFF, 0xF3, 0x80, 0x00}, 17, "Xing", 1, 100, 208);
  // The header is a stereo one, whose mark belongs at 36, but this mark is put at 21. It must be
  // ignored and the bitrate used instead.
  const ByteVector xing_at_the_wrong_place = vbr_frame({0xFF, 0xFB, 0x90, 0x00}, 17, "Xing", 1, 1000, 417);
  const ByteVector layer2 = mpeg_frame({0xFF, 0xFD, 0x90, 0x00}, 522);
  struct Case {
    const char* what;
    ByteVector bytes;
    // The file size stated to the scout, which may be far from the length of bytes. Timing by
    // bitrate uses it, so a few frames can stand for a file of a megabyte.
    std::uint64_t size;
    Expect expect;
  };
  // By bitrate the time is (size - start of the first frame) * 8 / bits per second: (1001000 -
  // 1000) * 8 / 128000 = 62.5. The seven junk bytes move the start from 10 to 17. With a tag
  // ending at 65300, the next frame would start at 65717, past the first 65536 bytes, so the first
  // has to be accepted alone.
  const Case cases[] = {
      {"128 kbit/s after a tag ending at 1000, 1,001,000 bytes", tagged(1000, {frames[0], frames[1], frames[2]}),
       1001000, {"mp3", "audio", 62.5, ""}},
      {"a Xing header counting 1000 frames", tagged(1000, {xing, frames[0], frames[1]}), 5000000,
       {"mp3", "audio", 1000.0 * 1152 / 44100, ""}},
      {"an Info header without the frames flag", tagged(1000, {info_without_frames, frames[0]}), 1001000,
       {"mp3", "audio", 62.5, ""}},
      {"a single-channel Xing header after 17 bytes", tagged(100, {mono_xing, frames[0]}), 1000000,
       {"mp3", "audio", 500.0 * 1152 / 44100, ""}},
      {"MPEG-2: 576 samples a frame", tagged(100, {mpeg2_xing, mpeg2_xing}), 1000000,
       {"mp3", "audio", 100.0 * 576 / 22050, ""}},
      {"a Xing mark where a stereo frame has side information is not read", tagged(100, {xing_at_the_wrong_place, frames[0]}),
       100100, {"mp3", "audio", 100000.0 * 8 / 128000, ""}},
      {"Layer II is timed by its bitrate", tagged(10, {layer2, layer2}), 20010, {"mp3", "audio", 1.0, ""}},
      {"a footer adds ten bytes to the tag", tagged(1000, {frames[0], frames[1]}, 0x10), 1001000,
       {"mp3", "audio", 62.5, ""}},
      {"junk before two frames in a row is skipped", tagged(10, {ByteVector(7, 0xFF), frames[0], frames[1]}), 160017,
       {"mp3", "audio", 160000.0 * 8 / 128000, ""}},
      {"one header and then garbage is no frame", tagged(10, {mpeg_frame({0xFF, 0xFB, 0x90, 0x00}, 600, 0x11)}),
       100000, {"mp3", "audio", 0, "no frame header"}},
      {"a frame at the start whose second lies past the tip is taken", tagged(65300, {frames[0]}), 1000000,
       {"mp3", "audio", (1000000.0 - 65300) * 8 / 128000, ""}},
      {"a tag that ends the file: nothing after it", tagged(100, {}), 100,
       {"mp3", "audio", 0, "a tag longer than the tip", false, true}},
      {"a tag longer than the file", id3_header(5000), 1000,
       {"mp3", "audio", 0, "a tag longer than the tip", false, true}},
      {"a stated size below the first frame", tagged(1000, {frames[0], frames[1]}), 500, {"mp3", "audio", 0, ""}},
  };
  for (const Case& c : cases) expect(scout_bytes(c.bytes, c.size).tip, c.expect, c.what);
}

TEST(Mp3, a_tag_longer_than_the_tip_asks_for_the_window_at_its_end) {
  const ByteVector file = tagged(100000, {mp3_frame(), mp3_frame(), mp3_frame()});
  const Bytes tip = Bytes(file).first(window_size);
  // Without a window this is the first pass by itself, which shows the offset the scout wants
  // next.
  const Scouted first = scout_slices(tip, std::nullopt, 1100000);
  EXPECT_EQ(first.wanted_offset, 100000u);
  EXPECT_EQ(first.tip.reading.details, "a tag longer than the tip");
  // The stated size of 1100000 reaches past the tag, so the file is not cut short; the scout just
  // needs other bytes of it.
  EXPECT_FALSE(first.tip.chopped);

  // The window starts exactly at the wanted offset and holds just three frames. The time still
  // comes from the stated size: (1100000 - 100000) * 8 / 128000 = 62.5 seconds.
  const Scouted second = scout_slices(tip, Window{100000, Bytes(file).subspan(100000)}, 1100000);
  expect(second.tip, {"mp3", "audio", 1000000.0 * 8 / 128000, ""}, "the second parse");
  EXPECT_EQ(second.tip.reading.reads, 2u);
  EXPECT_EQ(second.tip.reading.depth, 16u) << "the ASF signature test's 16 bytes; nothing of the window counts";
}

// The byte at offset 4000 is the first after the tag, and having read it means a depth of at least
// 4001.
TEST(Mp3, the_byte_after_a_tag_in_the_tip_counts_in_the_depth) {
  const Tip tip = scout_bytes(tagged(4000, {mp3_frame(), mp3_frame()})).tip;
  EXPECT_GE(tip.reading.depth, 4001u);
}

TEST(Mp3, flac_and_adts_after_a_tag) {
  ByteVector flac;
  append(flac, "fLaC");
  // 0x80 marks the last metadata block, of type 0, and 34 is the length of the stream information.
  flac.insert(flac.end(), {0x80, 0, 0, 34});
  flac.resize(18, 0);
  // One big-endian number holds the 20-bit rate in its top bits and the 36-bit sample total in its
  // lowest: 88200 / 44100 = 2 seconds.
  put(flac, 44100ull << 44 | 88200, 8, ByteOrder::Big);
  flac.resize(50, 0);
  expect(scout_bytes(tagged(2000, {flac})).tip, {"flac", "audio", 2.0, ""}, "flac after the tag");

  // The frame length is spread over bytes 3 to 5: (0x80 & 3) << 11 | 0x02 << 3 | 0x1F >> 5 = 16.
  // That is why the frame is filled to 16 bytes and the next sync bytes follow there.
  ByteVector adts{0xFF, 0xF1, 0x50, 0x80, 0x02, 0x1F};
  adts.resize(16, 0x21);
  adts.insert(adts.end(), {0xFF, 0xF1});
  adts.resize(40, 0);
  expect(scout_bytes(tagged(300, {adts})).tip, {"aac", "audio", 0, "signature only"}, "adts after the tag");
  expect(scout_bytes(adts).tip, {"aac", "audio", 0, "signature only"}, "adts alone");
}

// An Ogg file: a first page of the given packet, then the later pages.
ByteVector ogg(const ByteVector& first_packet, std::initializer_list<ByteVector> pages, std::uint32_t serial = 7) {
  // The first page has granule 0, so a file without later pages has a running time of 0.
  ByteVector b = ogg_page(serial, 0, first_packet);
  for (const ByteVector& p : pages) append(b, p);
  return b;
}
// The body is filler. What matters to the tests is the serial, the granule and the version: 7 is
// the stream being timed, 9 a foreign one.
ByteVector data_page(std::uint32_t serial, std::uint64_t granule, std::uint8_t version = 0) {
  return ogg_page(serial, granule, ByteVector(40, 0x33), version);
}

// Opus granules count at 48000 a second after the pre-skip: (96312 - 312) / 48000 = 2. Theora's
// granule is split by the shift of 6: the upper bits number the last key frame and the lower six
// count the frames since, so (20 << 6) + 5 means 25 frames. All ones is the mark of a page on
// which no packet ends.
TEST(Ogg, the_first_packet_names_the_codec_and_the_last_page_times_it) {
  const double theora_rate = 30000.0 / 1001;
  struct Case {
    const char* what;
    ByteVector bytes;
    Expect expect;
  };
  const Case cases[] = {
      {"Opus, granule 96312 less a pre-skip of 312", ogg(opus_head(312), {data_page(7, 96312)}),
       {"ogg", "audio", 2.0, ""}},
      {"Opus, a granule below the pre-skip", ogg(opus_head(312), {data_page(7, 100)}), {"ogg", "audio", 0, ""}},
      {"Vorbis at 44100", ogg(vorbis_id(44100), {data_page(7, 132300)}), {"ogg", "audio", 3.0, ""}},
      {"FLAC at 8000", ogg(ogg_flac_head(8000, 4000), {data_page(7, 4000)}), {"ogg", "audio", 0.5, ""}},
      {"Speex at 16000", ogg(speex_head(16000), {data_page(7, 32000)}), {"ogg", "audio", 2.0, ""}},
      {"Theora at 30000/1001, 300 frames", ogg(theora_head(64, 48, 30000, 1001, 1, 1, 6), {data_page(7, 300ull << 6)}),
       {"ogg", "video", 300 / theora_rate, ""}},
      {"Theora, frames past the last key frame", ogg(theora_head(64, 48, 25, 1, 1, 1, 6), {data_page(7, (20ull << 6) + 5)}),
       {"ogg", "video", 25 / 25.0, ""}},
      {"Theora with a denominator of 0", ogg(theora_head(64, 48, 25, 0, 1, 1, 6), {}),
       {"ogg", "video", 0, "no frame rate", true}},
      {"the last page of the first stream is found past other streams'",
       ogg(vorbis_id(8000), {data_page(7, 8000), data_page(9, 999999), data_page(9, 999999)}),
       {"ogg", "audio", 1.0, ""}},
      {"a page of another version is passed over",
       ogg(vorbis_id(8000), {data_page(7, 16000), data_page(7, 999999, 1)}), {"ogg", "audio", 2.0, ""}},
      {"a last page with no packet ending on it", ogg(vorbis_id(8000), {data_page(7, ~0ull)}),
       {"ogg", "audio", 0, "a last page with no packet ending on it"}},
      {"only the header page: granule 0", ogg(vorbis_id(8000), {}), {"ogg", "audio", 0, ""}},
      {"a first packet it does not know", ogg(ByteVector(30, 'x'), {data_page(7, 100)}),
       {"ogg", "", 0, "a first packet the reader does not know"}},
      {"a page cut inside its header at the end", [] {
         // The search from the end meets this last mark first. Only four bytes follow it, far
         // fewer than a page header needs, so the file counts as chopped although a whole page
         // stands before it.
         ByteVector b = ogg(vorbis_id(8000), {data_page(7, 8000)});
         append(b, "OggS");
         b.insert(b.end(), {0, 0, 1, 2});
         return b;
       }(),
       {"ogg", "audio", 0, "past the end of the file", false, true}},
  };
  for (const Case& c : cases) expect(scout_bytes(c.bytes).tip, c.expect, c.what);
}

TEST(Ogg, theora_gives_the_raster_and_pixel_aspect) {
  const Tip tip = scout_bytes(ogg(theora_head(720, 576, 25, 1, 16, 15, 6), {data_page(7, 25ull << 6)})).tip;
  EXPECT_EQ(tip.raster, (Size{720, 576}));
  EXPECT_EQ(tip.pixel_aspect, (Fraction{16, 15}));
  // The pixel aspect widens the picture and leaves its height alone: 720 * 16 / 15 = 768.
  EXPECT_EQ(tip.aspect, (Size{768, 576}));
  EXPECT_EQ(tip.seconds, 1.0);

  // A denominator of 0 spoils the running time, yet the raster read from the same packet must stay
  // in the tip.
  const Tip no_rate = scout_bytes(ogg(theora_head(720, 576, 25, 0, 16, 15, 6), {})).tip;
  EXPECT_EQ(no_rate.raster, (Size{720, 576})) << "kept through the trouble";
}

TEST(Ogg, the_search_from_the_end_stops_after_256_candidates) {
  // The wanted page is candidate others + 1 from the end, so with 255 others it is the 256th and
  // still found; with 256 it is one too far.
  for (const unsigned others : {255u, 256u, 257u}) {
    ByteVector b = ogg(vorbis_id(8000), {data_page(7, 8000)});
    // Odd pages belong to another stream and even ones have the right serial but a wrong version.
    // Both kinds use up the limit, and their granule of 5 would show in the seconds if one were
    // taken.
    for (unsigned i = 0; i < others; ++i) append(b, data_page(i % 2 ? 9 : 7, 5, i % 2 ? 0 : 1));
    const Tip tip = scout_bytes(b).tip;
    if (others < 256) {
      expect(tip, {"ogg", "audio", 1.0, ""}, std::to_string(others) + " pages of other streams");
    } else {
      expect(tip, {"ogg", "audio", 0, "no page of the first stream at the end"},
             std::to_string(others) + " pages of other streams");
    }
  }
}

TEST(Ogg, a_file_longer_than_the_tip_is_read_again_at_its_last_64_kib) {
  // This early page would give 1 second. It is there to show that the scout does not settle for it
  // when the file goes on past the first slice.
  ByteVector file = ogg(vorbis_id(44100), {data_page(7, 44100)});
  file.resize(100000, 0);
  // 441000 / 44100 = 10 seconds, the answer expected once the end of the file is read.
  append(file, data_page(7, 441000));
  const Bytes tip = Bytes(file).first(window_size);
  const Scouted first = scout_slices(tip, std::nullopt, file.size());
  EXPECT_EQ(first.wanted_offset, file.size() - window_size);
  EXPECT_EQ(first.tip.reading.details, "granule position at the end");
  // The codec is known from the first packet, so the kind is already set while the time is still
  // wanted.
  EXPECT_EQ(first.tip.kind, "audio");

  const Tip second = scout_bytes(file).tip;
  expect(second, {"ogg", "audio", 10.0, ""}, "the second parse");
  EXPECT_EQ(second.reading.reads, 2u);
}

TEST(Ogg, the_window_holds_no_page_of_the_stream_so_the_tip_is_searched) {
  ByteVector tip_bytes = ogg(vorbis_id(8000), {data_page(7, 24000)});
  tip_bytes.resize(window_size, 0);
  const ByteVector window = data_page(9, 1);  // another stream at the file's end
  const std::uint64_t size = 10000000;
  // The window is placed so that it ends exactly at the stated size. It holds just the foreign
  // page, so the time has to come from the page in the first slice: 24000 / 8000 = 3 seconds.
  const Tip tip = scout_slices(tip_bytes, Window{size - window.size(), window}, size).tip;
  expect(tip, {"ogg", "audio", 3.0, ""}, "found in the tip");
}

ByteVector fmt_chunk(std::uint32_t byte_rate) {
  // Only the byte rate varies. With 8000 it contradicts the 44100 Hz stereo beside it, so a reader
  // that worked out its own rate from the other fields would miss the expected times.
  return riff_chunk("fmt ", numbers({{1, 2}, {2, 2}, {44100, 4}, {byte_rate, 4}, {4, 2}, {16, 2}}, ByteOrder::Little));
}

TEST(Wav, running_time_from_the_data_size_and_the_byte_rate) {
  const ByteVector second_of_data(176400, 0);
  struct Case {
    const char* what;
    ByteVector bytes;
    // The first case states the size the file would have with all its data: 12 for the form
    // header, 24 for the format chunk, 8 for the data chunk's header and 176400. The data then
    // fits and chopped stays false.
    std::optional<std::uint64_t> size;
    Expect expect;
  };
  const Case cases[] = {
      {"a second at 176400 bytes a second", riff_form("WAVE", [&] {
         ByteVector c = fmt_chunk(176400);
         // The last argument is the size written in the chunk's header, while the body stays at
         // 1000 bytes.
         append(c, riff_chunk("data", ByteVector(1000, 0), 176400));
         return c;
       }()),
       12 + 24 + 8 + 176400, {"wav", "audio", 1.0, ""}},
      {"a data chunk claiming more than the file holds", riff_form("WAVE", [&] {
         ByteVector c = fmt_chunk(176400);
         // 352800 / 176400 gives 2 seconds by the claimed size. The claim goes past the end of the
         // file, so the tip is timed and marked chopped as well.
         append(c, riff_chunk("data", ByteVector(100, 0), 352800));
         return c;
       }()),
       std::nullopt, {"wav", "audio", 2.0, "", false, true}},
      {"a byte rate of 0", riff_form("WAVE", [&] {
         ByteVector c = fmt_chunk(0);
         append(c, riff_chunk("data", ByteVector(100, 0)));
         return c;
       }()),
       std::nullopt, {"wav", "audio", 0, "no byte rate", true}},
      {"a data size of 0", riff_form("WAVE", [&] {
         ByteVector c = fmt_chunk(8000);
         append(c, riff_chunk("data", {}));
         return c;
       }()),
       std::nullopt, {"wav", "audio", 0, "a data size the writer never filled in"}},
      {"a data size of all ones", riff_form("WAVE", [&] {
         ByteVector c = fmt_chunk(8000);
         append(c, riff_chunk("data", ByteVector(100, 0), 0xFFFFFFFF));
         return c;
       }()),
       std::nullopt, {"wav", "audio", 0, "a data size the writer never filled in"}},
      {"chunks before and between, an odd one padded", riff_form("WAVE", [&] {
         // The odd body of 13 bytes is followed by a padding byte. A walk that left it out would
         // land one byte early and never recognise the format chunk.
         ByteVector c = riff_chunk("LIST", ByteVector(13, 'i'));
         append(c, fmt_chunk(8000));
         append(c, riff_chunk("fact", ByteVector(4, 0)));
         append(c, riff_chunk("data", ByteVector(4000, 0)));
         return c;
       }()),
       std::nullopt, {"wav", "audio", 0.5, ""}},
      {"a few kilobytes with no data chunk", riff_form("WAVE", [&] {
         ByteVector c = fmt_chunk(8000);
         // With no data chunk to stop at, the walk runs off the end of the file, which is reported
         // as chopped.
         append(c, riff_chunk("junk", ByteVector(3000, 0)));
         return c;
       }()),
       std::nullopt, {"wav", "audio", 0, "past the end of the file", false, true}},
  };
  for (const Case& c : cases) expect(scout_bytes(c.bytes, c.size).tip, c.expect, c.what);
}

TEST(Wav, each_walk_looks_at_256_chunks) {
  // The data chunk is number before + 2. With 254 it is the 256th and is reached; with 255 the
  // format chunk is the 256th and the data chunk lies one past the limit.
  for (const unsigned before : {254u, 255u, 256u}) {
    ByteVector c;
    for (unsigned i = 0; i < before; ++i) append(c, riff_chunk("junk", {}));
    append(c, fmt_chunk(8000));
    append(c, riff_chunk("data", ByteVector(800, 0)));
    const Tip tip = scout_bytes(riff_form("WAVE", c)).tip;
    // The data chunk comes one after the format chunk.
    const std::string what = std::to_string(before) + " chunks before the format chunk";
    if (before < 255) expect(tip, {"wav", "audio", 0.1, ""}, what);
    else expect(tip, {"wav", "audio", 0, "more chunks than the walk allows"}, what);
  }
}

TEST(Wav, a_chunk_walk_that_leaves_the_tip_asks_for_the_window_there) {
  ByteVector c = fmt_chunk(8000);
  append(c, riff_chunk("junk", ByteVector(100000, 0)));
  // Taken before the data chunk is appended, while c ends where that chunk will start: 12 + 24 + 8
  // + 100000 = 100044. That is beyond the first slice.
  const std::uint64_t data_at = 12 + c.size();
  append(c, riff_chunk("data", ByteVector(8000, 0)));
  const ByteVector file = riff_form("WAVE", c);
  const Scouted first = scout_slices(Bytes(file).first(window_size), std::nullopt, file.size());
  EXPECT_EQ(first.wanted_offset, data_at);
  EXPECT_EQ(first.tip.reading.details, "not in the slices");
  // scout_bytes has the whole file, so it can supply the wanted window: 8000 bytes at 8000 a
  // second make 1 second.
  const Tip second = scout_bytes(file).tip;
  expect(second, {"wav", "audio", 1.0, ""}, "the second parse");
}

// AIFF: a COMM chunk with this frame count and 80-bit rate.
ByteVector aiff(std::string_view form, std::uint32_t frames, std::uint16_t exponent, std::uint64_t mantissa,
                const ByteVector& before = {}) {
  // The extra chunks go ahead of COMM, so the reader has to walk past them.
  ByteVector c = before;
  ByteVector comm = numbers({{2, 2}, {frames, 4}, {16, 2}, {exponent, 2}, {mantissa, 8}}, ByteOrder::Big);
  append(c, iff_chunk("COMM", comm));
  append(c, iff_chunk("SSND", ByteVector(16, 0)));
  ByteVector b;
  append(b, "FORM");
  // The form's size counts its four-letter type as well as the chunks, but not the eight bytes of
  // mark and size.
  put(b, 4 + c.size(), 4, ByteOrder::Big);
  append(b, form);
  append(b, c);
  return b;
}

// The rate is the mantissa times 2^(exponent - 16446): 44100 << 48 with 16398 gives 44100, and
// 8000 << 51 with 16395 gives 8000. Exponent 0x7FFF overflows a double to infinity. Exponent 1
// gives a rate too small for a double, which becomes 0. Both are refused as no sample rate.
TEST(Aiff, running_time_from_the_frames_and_the_extended_rate) {
  const ByteVector version = iff_chunk("FVER", ByteVector(4, 0));
  struct Case {
    const char* what;
    ByteVector bytes;
    Expect expect;
  };
  const Case cases[] = {
      {"44100 Hz, 88200 frames", aiff("AIFF", 88200, 16398, 44100ull << 48), {"aiff", "audio", 2.0, ""}},
      {"AIFC with a version chunk first", aiff("AIFC", 8000, 16395, 8000ull << 51, version), {"aiff", "audio", 1.0, ""}},
      {"the sign bit is not read", aiff("AIFF", 88200, 0x8000 | 16398, 44100ull << 48), {"aiff", "audio", 2.0, ""}},
      {"a mantissa of 0", aiff("AIFF", 88200, 16398, 0), {"aiff", "audio", 0, "no sample rate", true}},
      {"an exponent past a double's", aiff("AIFF", 88200, 0x7FFF, 1ull << 63), {"aiff", "audio", 0, "no sample rate", true}},
      {"a tiny rate gives a running time too long for a double",
       aiff("AIFF", 88200, 1, 1ull << 63), {"aiff", "audio", 0, "no sample rate", true}},
  };
  for (const Case& c : cases) expect(scout_bytes(c.bytes).tip, c.expect, c.what);
}

TEST(Aiff, the_walk_looks_at_256_chunks) {
  // With 255 chunks ahead, COMM is the 256th and the last one looked at; one more puts it out of
  // reach.
  for (const unsigned before : {255u, 256u}) {
    ByteVector junk;
    for (unsigned i = 0; i < before; ++i) append(junk, iff_chunk("junk", {}));
    const Tip tip = scout_bytes(aiff("AIFF", 88200, 16398, 44100ull << 48, junk)).tip;
    const std::string what = std::to_string(before) + " chunks before COMM";
    if (before == 255) expect(tip, {"aiff", "audio", 2.0, ""}, what);
    else expect(tip, {"aiff", "audio", 0, "more chunks than the walk allows"}, what);
  }
}

// total must stay below 2^36, or it would run into the sample-format bits above it.
ByteVector flac(std::uint8_t first_block, std::uint32_t rate, std::uint64_t total) {
  ByteVector b;
  append(b, "fLaC");
  b.insert(b.end(), {first_block, 0, 0, 34});
  b.resize(18, 0);
  // From the top down: 20 bits of rate, 3 of channels, 5 of bits per sample and 36 of total
  // samples. The 1 at bit 36 sets the lowest of the bits per sample, which must not leak into the
  // total.
  put(b, std::uint64_t{rate} << 44 | 0x1ull << 36 | total, 8, ByteOrder::Big);
  b.resize(42, 0);
  return b;
}

// The largest total, 2^36 - 1 at a rate of 1, fits a double exactly, so the equality holds. A
// total of 0 means not written and sets no flag, while a rate of 0 or a wrong first block sets
// corrupted.
TEST(Flac, running_time_from_the_stream_information) {
  struct Case {
    const char* what;
    ByteVector bytes;
    Expect expect;
  };
  const Case cases[] = {
      {"44100 Hz, 88200 samples, the last block", flac(0x80, 44100, 88200), {"flac", "audio", 2.0, ""}},
      {"more blocks follow", flac(0x00, 8000, 4000), {"flac", "audio", 0.5, ""}},
      {"36 bits of samples", flac(0x00, 1, (1ull << 36) - 1), {"flac", "audio", static_cast<double>((1ull << 36) - 1), ""}},
      {"a first block that is not the stream information", flac(0x04, 44100, 88200),
       {"flac", "audio", 0, "the first metadata block is not the stream information", true}},
      {"total samples 0", flac(0x80, 44100, 0), {"flac", "audio", 0, "total samples not written"}},
      {"rate 0", flac(0x80, 0, 88200), {"flac", "audio", 0, "no sample rate", true}},
  };
  for (const Case& c : cases) expect(scout_bytes(c.bytes).tip, c.expect, c.what);
}

}  // namespace
}  // namespace tarvo::scout
