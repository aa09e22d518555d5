/*
 * Checks the recogniser with small files built in memory: which signature wins, which reader runs,
 * what the finished Tip says and how deep the reads went. Several tests are tables of cases run
 * through scout, which treats the bytes as the whole file unless another size is passed. The
 * window tests call scout_slices directly, and the finishing tests fill a Tip by hand and call
 * finish_tip. Many expectations pin the wording of a reader's message, so rewording one in a
 * reader breaks a case here.
 */
#include "tarvo/scout/recogniser.h"

#include <gtest/gtest.h>

#include "tarvo/scout/scout_test_bytes.h"
#include "tarvo/scout/tip_json.h"

namespace tarvo::scout {
namespace {

using testing::file;
using testing::FileBytes;

// Passing a size larger than the bytes stands for a file whose rest is not held, which lets 64
// bytes play a file of 4 GiB.
Scouted scout(const FileBytes& f, std::optional<std::uint64_t> size = std::nullopt) {
  return scout_slices(f.span(), std::nullopt, size.value_or(f.size()));
}

// Cycles through a to z, so each character counts as printable and n is also the printable count.
std::string letters(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

// A transport stream of packets of `packet` bytes, each beginning with 47
// after a prefix of `prefix` bytes.
FileBytes stream(std::size_t packet, std::size_t prefix, std::size_t packets = 4) {
  FileBytes f;
  for (std::size_t p = 0; p < packets; ++p) {
    // The filler makes up the packet: 192 - 4 - 4 = 184 bytes. The 47s then fall at 4, 196 and 388
    // for 192-byte packets with prefixes, and at 0, 188 and 376 for bare 188-byte ones. Neither
    // filler value is 47, so no other byte can pass for a sync byte.
    f.fill(prefix, 0x00).raw({0x47, 0x40, 0x00, 0x10}).fill(packet - prefix - 4, 0xFF);
  }
  return f;
}

// The four counts are NUL, control, printable and high bytes, in that order. Text and binary are
// separate flags, and a case may expect neither, as with an empty tip or too many control bytes.
TEST(ByteClasses, decide_text_or_binary) {
  struct Case {
    const char* what;
    FileBytes bytes;
    bool text, binary;
    Counts counts;
  };
  // Both strings are 100 bytes long, so the number of bells is also the percentage: one is still
  // text, two is not.
  std::string one_bell = letters(99) + "\x07";
  std::string two_bells = letters(98) + "\x07\x07";
  const Case cases[] = {
      {"an empty tip is neither", file(), false, false, {}},
      {"one byte FF is high and text (no byte-order-mark test)", file().raw({0xFF}), true, false, {0, 0, 0, 1}},
      {"FF FE with NUL bytes is text, the NULs still counted", file().raw({0xFF, 0xFE, 'a', 0, 'b', 0}), true, false,
       {2, 0, 2, 2}},
      {"FE FF", file().raw({0xFE, 0xFF, 0, 'a'}), true, false, {1, 0, 1, 2}},
      {"any NUL is binary", file().text("abc").raw({0}), false, true, {1, 0, 3, 0}},
      {"one control byte in 100 is text", file().text(one_bell), true, false, {0, 1, 99, 0}},
      {"two in 100 is neither", file().text(two_bells), false, false, {0, 2, 98, 0}},
      {"escape sequences are printable", file().text("\x1b[1mbold\x1b[0m\t\r\n"), true, false, {0, 0, 15, 0}},
      {"127 is control", file().raw({127}), false, false, {0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    const Tip tip = scout(c.bytes).tip;
    EXPECT_EQ(tip.text, c.text) << c.what;
    EXPECT_EQ(tip.binary, c.binary) << c.what;
    EXPECT_EQ(tip.reading.counts, c.counts) << c.what;
  }
}

TEST(Recogniser, an_empty_file_says_empty_and_reads_nothing) {
  const Scouted s = scout(file());
  // Comparing the whole JSON also proves what is absent: no format, no flags, no counts and no
  // depth for an empty file.
  EXPECT_EQ(tip_json_text(s.tip), R"({"reading":{"details":"empty","reads":1}})");
  EXPECT_FALSE(s.wanted_offset);
}

// What a case expects in the Tip. Three empty strings mean that no signature matched; an empty
// kind beside a format means the format was named without one.
struct Expect {
  std::string_view format;
  std::string_view kind;
  std::string_view details;
};

// Most files here are a signature and padding, so the reader usually stops early. Its message then
// shows which reader was run, not just which name was set.
TEST(Recogniser, signatures_are_tried_in_their_order) {
  struct Case {
    const char* what;
    FileBytes bytes;
    Expect expect;
  };
  // The header FF FB 90 00 stands for 128 kbit/s at 44100 Hz without padding, so a frame is 144 x
  // 128000 / 44100 = 417 bytes, rounded down. The second header must therefore start at 417 for
  // the pair to count.
  const FileBytes mp3_frames =
      file().raw({0xFF, 0xFB, 0x90, 0x00}).to(417, 0x55).raw({0xFF, 0xFB, 0x90, 0x00}).to(900, 0x55);
  // The length field spans the fourth to sixth bytes: 80 02 1F gives 2 x 8 + 0 = 16, which is
  // where the next sync bytes are put.
  const FileBytes adts = file().raw({0xFF, 0xF1, 0x50, 0x80, 0x02, 0x1F}).to(16, 0x21).raw({0xFF, 0xF1}).to(40);
  // Near misses sit beside the matches: a header size of 41 beside 40, a first box of 65 bytes in
  // a file of 64, a box of 7 bytes where the header alone takes 8. The RIFF cases declare 56
  // because 56 + 8 is the 64 bytes of the file.
  const Case cases[] = {
      {"jpeg", file().raw({0xFF, 0xD8, 0xFF, 0xE0}).to(64), {"jpeg", "image", "a segment shorter than its own length field"}},
      {"png", file().raw({0x89, 'P', 'N', 'G', 13, 10, 26, 10}).to(64), {"png", "image", "no header chunk first"}},
      {"gif87a", file().text("GIF87a").to(64), {"gif", "image", "a zero size in the screen descriptor"}},
      {"gif89a", file().text("GIF89a").to(64), {"gif", "image", "a zero size in the screen descriptor"}},
      {"BM with a 40-byte header", file().text("BM").to(14).le32(40).to(64), {"bmp", "image", "a zero size in the header"}},
      {"BM with a header size of 41 is not a picture", file().text("BM").to(14).le32(41).to(64), {"", "", ""}},
      {"BM whose header size is not held", file().text("BM").to(16), {"", "", ""}},
      {"tiff little-endian", file().raw({'I', 'I', 42, 0}).to(64), {"tiff", "image", "past the end of the file"}},
      {"tiff big-endian", file().raw({'M', 'M', 0, 42}).to(64), {"tiff", "image", "past the end of the file"}},
      {"psd", file().text("8BPS").to(64), {"psd", "image", "a zero size in the header"}},
      {"iso with ftyp", file().be32(24).text("ftypisom").to(64), {"mp4", "video", "a box that runs to the end of the file"}},
      {"iso starting with wide of size 8", file().be32(8).text("wide").to(64), {"mov", "video", "a box that runs to the end of the file"}},
      {"iso starting with mdat of size 0", file().be32(0).text("mdat").to(64), {"mov", "video", "a box that runs to the end of the file"}},
      {"iso starting with mdat of size 1", file().be32(1).text("mdat").to(64), {"mov", "video", "a box shorter than its header"}},
      {"a first box of size 7 is not iso", file().be32(7).text("mdat").to(64), {"", "", ""}},
      {"a first box past the file is not iso", file().be32(65).text("moov").to(64), {"", "", ""}},
      {"a first box as long as the file is iso", file().be32(64).text("moov").to(64), {"mov", "video", ""}},
      {"matroska", file().raw({0x1A, 0x45, 0xDF, 0xA3}).to(64), {"matroska", "video", "a size longer than the format allows"}},
      {"flv version 1", file().text("FLV").raw({1}).to(64), {"flv", "video", "no whole tag at the end"}},
      {"flv version 2 is not flv", file().text("FLV").raw({2}).to(64), {"", "", ""}},
      {"asf", file().raw({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}).to(64),
       {"asf", "", ""}},
      {"realmedia", file().text(".RMF").to(64), {"realmedia", "", "a chunk shorter than its header"}},
      {"ogg", file().text("OggS").to(64), {"ogg", "", "a first packet the reader does not know"}},
      {"flac", file().text("fLaC").to(64), {"flac", "audio", "no sample rate"}},
      {"mp3 with ID3", file().text("ID3").raw({4, 0, 0, 0, 0, 0, 0}).to(64), {"mp3", "audio", "no frame header"}},
      {"two frame headers in a row", mp3_frames, {"mp3", "audio", ""}},
      {"one frame header alone", file().raw({0xFF, 0xFB, 0x90, 0x00}).to(900, 0x55), {"", "", ""}},
      {"adts", adts, {"aac", "audio", "signature only"}},
      {"sun audio", file().text(".snd").to(64), {"au", "audio", "an encoding the reader does not know"}},
      {"aiff", file().text("FORM").be32(56).text("AIFF").to(64), {"aiff", "audio", "past the end of the file"}},
      {"aifc", file().text("FORM").be32(56).text("AIFC").to(64), {"aiff", "audio", "past the end of the file"}},
      {"another FORM", file().text("FORM").be32(56).text("ILBM").to(64), {"", "", ""}},
      {"mpeg pack header", file().raw({0, 0, 1, 0xBA}).to(64), {"mpeg", "video", "not a pack header"}},
      {"mpeg sequence header", file().raw({0, 0, 1, 0xB3}).to(64), {"mpeg", "video", "no size in the sequence header"}},
      {"transport stream of 188-byte packets", stream(188, 0), {"mpegts", "video", "signature only"}},
      {"transport stream of 192-byte packets with prefixes", stream(192, 4), {"mpegts", "video", "signature only"}},
      {"a 188-byte stream cut before its third packet", stream(188, 0, 2), {"", "", ""}},
      {"MZ", file().text("MZ").raw({0x90, 0}).to(64), {"exe", "", "signature only"}},
      {"a file of exactly MZ", file().text("MZ"), {"exe", "", "signature only"}},
      {"a file of one byte M", file().text("M"), {"", "", ""}},
      {"sqlite", file().text("SQLite format 3").raw({0}).to(64), {"sqlite", "", "signature only"}},
      {"voc", file().text("Creative Voice File").raw({0x1A}).to(64), {"voc", "audio", "signature only"}},
      {"ac3", file().raw({0x0B, 0x77}).to(64), {"ac3", "audio", "signature only"}},
      {"7z", file().raw({'7', 'z', 0xBC, 0xAF, 0x27, 0x1C}).to(64), {"7z", "", "signature only"}},
      {"zip", file().raw({'P', 'K', 3, 4}).to(64), {"zip", "", "signature only"}},
      {"RIFF ACON", file().text("RIFF").le32(56).text("ACON").to(64), {"riff", "", "signature only"}},
      {"RIFF WAVE", file().text("RIFF").le32(56).text("WAVE").to(64), {"wav", "audio", "past the end of the file"}},
      {"RIFF AVI", file().text("RIFF").le32(56).text("AVI ").to(64), {"avi", "video", "past the end of the file"}},
      {"RIFF WEBP", file().text("RIFF").le32(56).text("WEBP").to(64), {"webp", "image", "a first chunk the format does not define"}},
      {"RIFF CDXA", file().text("RIFF").le32(56).text("CDXA").to(64), {"mpeg", "video", "no sequence header in the slices"}},
      {"a transport stream wins over the table", stream(188, 0).at(0, 0x47), {"mpegts", "video", "signature only"}},
      {"plain text matches nothing", file().text("hello, world\n"), {"", "", ""}},
  };
  for (const Case& c : cases) {
    const Tip tip = scout(c.bytes).tip;
    EXPECT_EQ(tip.format, c.expect.format) << c.what;
    EXPECT_EQ(tip.kind, c.expect.kind) << c.what;
    EXPECT_EQ(tip.reading.details, c.expect.details) << c.what;
    // Only a format known by its signature alone, or none, has no reader run.
    const bool reader = !c.expect.format.empty() && c.expect.details != "signature only";
    // Empty details do not mean that no reader ran: the ASF case, the 64-byte moov box and the two
    // MP3 frames are parsed with nothing to report.
    EXPECT_EQ(tip.reading.parsed, reader) << c.what;
  }
}

// The depth is one more than the highest offset read, failed tests included, so reordering the
// conditions inside a test can change it even when the answer stays the same.
TEST(Recogniser, conditions_are_tested_left_to_right_which_fixes_the_depth) {
  struct Case {
    const char* what;
    FileBytes bytes;
    std::uint32_t depth;
  };
  // The transport stream rows show the rule: 47 at 0 leads to a read of byte 188, hence 189, and a
  // match there leads to byte 376, hence 377. The BM, FORM and mdat rows reach just 18, 12 and 8
  // in their own tests; the signature table then takes them to 19, so those rows guard against
  // reading further, not against reading less.
  const Case cases[] = {
      // The longest magic the failing tests compare is "Creative Voice File".
      {"an unrecognised binary file", file().to(1000), 19},
      {"a short unrecognised file", file().text("xyz"), 3},
      {"one byte FF: only the transport-stream test's first byte", file().raw({0xFF}), 1},
      {"47 at 0 reads byte 188, which stops the first packet test", file().raw({0x47}).to(1000), 189},
      {"47 at 0 and 188 reads byte 376 too", file().at(0, 0x47).at(188, 0x47).to(1000), 377},
      {"the 192-byte test reads from byte 4", file().at(4, 0x47).to(1000), 197},
      {"BM reads its header size at 14", file().text("BM").to(14).le32(41).to(1000), 19},
      {"FORM reads the form at 8", file().text("FORM").to(1000), 19},
      {"mdat at 4 reads the box size at 0", file().be32(7).text("mdat").to(1000), 19},
      {"signature only stops at the magic: MZ", file().text("MZ").to(1000), 19},
      {"jpeg is decided on its first three bytes", file().raw({0xFF, 0xD8, 0xFF}), 3},
  };
  for (const Case& c : cases) EXPECT_EQ(scout(c.bytes).tip.reading.depth, c.depth) << c.what;
}

// ACON has no reader of its own, so the flag can come from nowhere but the comparison in
// read_riff.
TEST(Recogniser, riff_sizes_are_compared_in_64_bits) {
  struct Case {
    const char* what;
    std::uint32_t declared;
    std::uint64_t size;
    bool chopped;
  };
  // FFFFFFF8 + 8 is 100000000 hex, one more than the third case's size and equal to the fourth's.
  // A sum in 32 bits would wrap to 0 and lose the third case's flag.
  const Case cases[] = {
      {"fits", 56, 64, false},
      {"one byte longer than the file", 57, 64, true},
      {"FFFFFFF8 + 8 passes 32 bits and the file", 0xFFFFFFF8u, 0xFFFFFFFFu, true},
      {"FFFFFFF8 + 8 fits a file of 4 GiB", 0xFFFFFFF8u, 0x100000000u, false},
      {"FFFFFFFF is a size never filled in", 0xFFFFFFFFu, 64, false},
  };
  for (const Case& c : cases) {
    const Tip tip = scout(file().text("RIFF").le32(c.declared).text("ACON").to(64), c.size).tip;
    EXPECT_EQ(tip.chopped, c.chopped) << c.what;
    EXPECT_EQ(tip.format, "riff") << c.what;
  }
}

TEST(Recogniser, a_riff_without_its_form_ends_with_the_reads_outcome) {
  // The file ends after its declared size, so reading the form at 8 fails before any format is
  // named. The depth stays 8 because the failed read adds nothing. The size 4 is stored as 04 00
  // 00 00, which accounts for one control byte and three NULs.
  const Tip cut = scout(file().text("RIFF").le32(4)).tip;
  EXPECT_EQ(tip_json_text(cut),
            R"({"binary":true,"chopped":true,"reading":{"parsed":true,"trouble":true,)"
            R"("details":"past the end of the file","reads":1,"depth":8,"counts":{"nul":3,"control":1,"printable":4,"high":0}}})");
}

TEST(Recogniser, bytes_in_the_file_but_not_held_ask_for_one_window_and_the_second_parse_starts_afresh) {
  // Eight bytes are held of a file of 1000000. The declared 1000 + 8 fits, so the first call is
  // stopped by the form at 8, which lies in the file but not in the tip.
  const FileBytes head = file().text("RIFF").le32(1000);
  const Scouted first = scout_slices(head.span(), std::nullopt, 1000000);
  ASSERT_EQ(first.wanted_offset, 8u);
  EXPECT_EQ(first.tip.reading.details, "not in the slices");
  EXPECT_FALSE(first.tip.chopped);

  // Byte 0 of this window is byte 8 of the file. The format chunk is then at 12 and its byte rate
  // at 12 + 16 = 28, which is 20 in the window. The data chunk follows at 12 + 8 + 16 = 36, or 28
  // in the window, and ends at 844, well inside the file.
  const FileBytes form = file().text("WAVE").text("fmt ").le32(16).to(20).le32(8000).to(28).text("data").le32(800);
  const Scouted second = scout_slices(head.span(), Window{8, form.span()}, 1000000);
  EXPECT_FALSE(second.wanted_offset) << "never a third window";
  EXPECT_EQ(second.tip.format, "wav");
  EXPECT_EQ(second.tip.reading.reads, 2u);
  EXPECT_EQ(second.tip.reading.details, "");
  EXPECT_FALSE(second.tip.reading.trouble) << "nothing of the first parse is kept";

  // A file that shrank: the window comes back empty and asks for nothing more.
  const Scouted shrunk = scout_slices(head.span(), Window{8, {}}, 1000000);
  EXPECT_FALSE(shrunk.wanted_offset);
  EXPECT_EQ(shrunk.tip.reading.reads, 2u);
  EXPECT_EQ(shrunk.tip.reading.details, "not in the slices");
  EXPECT_TRUE(shrunk.tip.reading.trouble);
  // The size passed in is still the old one, and offset 8 lies below it, so the missing bytes
  // count as not held and not as a file cut short.
  EXPECT_FALSE(shrunk.tip.chopped);
}

TEST(Recogniser, a_second_parse_that_does_not_need_its_window_still_reads_two) {
  const FileBytes mz = file().text("MZ").to(100);
  // The window lies far from the signature and is not needed. The count of reads follows from a
  // window being passed, not from its use.
  const Scouted s = scout_slices(mz.span(), Window{70000, mz.span()}, 1000000);
  EXPECT_EQ(s.tip.format, "exe");
  EXPECT_EQ(s.tip.reading.reads, 2u);
}

TEST(Recogniser, a_short_tip_is_matched_against_a_window_at_offset_0) {
  const FileBytes tip = file().text("SQ");
  const FileBytes window = file().text("SQLite format 3").raw({0});
  // The two bytes of the tip cannot hold the signature, but a window from offset 0 covers all of
  // it. Moved to offset 1, the same bytes no longer line up, and nothing matches.
  EXPECT_EQ(scout_slices(tip.span(), Window{0, window.span()}, 100).tip.format, "sqlite");
  EXPECT_EQ(scout_slices(tip.span(), Window{1, window.span()}, 100).tip.format, "");
}

TEST(Finishing, the_display_comes_from_the_pixel_aspect_and_the_orientation_turns_both) {
  struct Case {
    const char* what;
    Size raster;
    Fraction pixel_aspect;
    std::uint32_t orientation;
    Size raster_after, aspect;
  };
  // An empty aspect means the display equals the raster. In the 128-bit case the fraction is 1 +
  // 1/16, so 4000000000 becomes 4250000000, which still fits in 32 bits although the product on
  // the way passes 64. Doubling gives 8000000000, which does not fit, so the raster's width is
  // kept.
  const Case cases[] = {
      {"16/15 widens", {720, 576}, {16, 15}, 1, {720, 576}, {768, 576}},
      {"16/15 with orientation 6", {720, 576}, {16, 15}, 6, {576, 720}, {576, 768}},
      {"8/9 heightens", {720, 480}, {8, 9}, 1, {720, 480}, {720, 540}},
      {"1/1 gives no aspect", {720, 576}, {1, 1}, 1, {720, 576}, {}},
      {"0/0 gives no aspect", {720, 576}, {0, 0}, 1, {720, 576}, {}},
      {"n/0 gives no aspect", {720, 576}, {5, 0}, 1, {720, 576}, {}},
      {"0/d gives no aspect", {720, 576}, {0, 5}, 1, {720, 576}, {}},
      {"orientation 5 to 8 turn the raster alone", {64, 48}, {}, 8, {48, 64}, {}},
      {"orientation 4 does not turn", {64, 48}, {}, 4, {64, 48}, {}},
      {"a product past 64 bits is taken in 128", {4000000000u, 10}, {(1ull << 40) + (1ull << 36), 1ull << 40}, 1,
       {4000000000u, 10}, {4250000000u, 10}},
      {"a display past 32 bits stays the raster", {4000000000u, 10}, {2, 1}, 1, {4000000000u, 10}, {}},
      {"a huge fraction", {1, 1}, {~0ull, 1}, 1, {1, 1}, {}},
  };
  for (const Case& c : cases) {
    Tip tip;
    tip.raster = c.raster;
    tip.pixel_aspect = c.pixel_aspect;
    tip.orientation = c.orientation;
    // The depth plays no part in these cases, so 0 is passed.
    finish_tip(tip, 0);
    EXPECT_EQ(tip.raster, c.raster_after) << c.what;
    EXPECT_EQ(tip.aspect, c.aspect) << c.what;
  }
}

TEST(Finishing, takes_the_date_and_saturates_the_depth) {
  Tip tip;
  // The kind is set before the call because finish_tip hands it to choose_taken together with the
  // dates.
  tip.kind = "image";
  tip.dates.gps = {1000, 0, true};
  // 2 to the power 40 has its low 32 bits clear, so a plain cast would give 0 where the saturated
  // depth is 4294967295.
  finish_tip(tip, 1ull << 40);
  EXPECT_EQ(tip.taken.from, "Gps");
  EXPECT_EQ(tip.taken.zone, "Rule");
  EXPECT_EQ(tip.reading.depth, 4294967295u);
}

TEST(Recogniser, the_signature_order_has_its_21_tests) {
  // Repeats the table's order by hand: a row added, dropped or moved in the recogniser must be
  // changed here as well.
  const char* names[] = {"jpeg", "png",   "gif",  "bmp",  "riff", "tiff",      "psd",    "iso media",
                         "matroska", "flv", "asf", "realmedia", "ogg", "flac", "mp3", "au",
                         "aiff", "mpeg", "mpegts", "signature table", "svg"};
  const auto order = signature_order();
  // Stops the test on a length mismatch, so the loop cannot index past the end of names.
  ASSERT_EQ(order.size(), std::size(names));
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i].name, names[i]);
}

}  // namespace
}  // namespace tarvo::scout
