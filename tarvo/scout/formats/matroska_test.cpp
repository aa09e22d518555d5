/*
 * Builds small Matroska and WebM files in memory, byte by byte, and checks what the scout reads
 * from them and the wording it gives when a reading fails. The element builders nest from the
 * inside out, and scout_file_bytes hands the finished file over whole and returns the Tip. Headers
 * are spelled out as raw bytes where they have to be malformed or state a false size. The last
 * test goes through scout_sparse, which shows both parses.
 */
#include <gtest/gtest.h>

#include "tarvo/scout/formats/movie_test_bytes.h"
#include "tarvo/scout/scout_test_bytes.h"

namespace tarvo::scout {
namespace {

using namespace testing;

Tip scout_file_bytes(const ByteVector& bytes) { return scout_bytes(bytes).tip; }

// One video track of 64 x 48 with no display size, so its aspect stays empty. Tests about other
// elements add it because a segment without tracks ends in a detail of its own, which would get in
// the way of theirs.
ByteVector plain_tracks() {
  return elements(ebml::tracks, {video_entry({uint_element(ebml::pixel_width, 64),
                                              uint_element(ebml::pixel_height, 48)})});
}

TEST(Matroska, the_document_type_names_the_format) {
  struct Case {
    std::string_view doc_type, format;
  };
  for (const Case c : {Case{"webm", "webm"}, Case{"matroska", "matroska"}, Case{"webmx", "matroska"},
                       Case{"", "matroska"}}) {
    const Tip tip = scout_file_bytes(matroska_file(c.doc_type, {plain_tracks()}));
    EXPECT_EQ(tip.format, c.format) << c.doc_type;
    EXPECT_EQ(tip.kind, "video") << c.doc_type;
    EXPECT_FALSE(tip.reading.trouble) << c.doc_type << ": " << tip.reading.details;
  }
}

TEST(Matroska, info_gives_the_running_time_and_the_date) {
  struct Case {
    const char* what;
    ByteVector info;
    double seconds;
    When created;
    std::string_view details;
  };
  // DateUTC counts nanoseconds from the start of 2001, while a When holds milliseconds from 1970.
  // A value therefore becomes value / 1e6 plus this constant: -86400000000000, one day, gives
  // -86400000 + 978307200000 = 978220800000.
  const double date_2001 = 978307200000.0;
  // Seconds are scale * duration / 1e9, with a scale of 1000000 when none is stated: 1000000 *
  // 90500 / 1e9 = 90.5. The comparison is exact, so the expected values are worked out with the
  // same arithmetic, and the 4-byte case goes through 90500.3f because the file holds that rounded
  // float. A negative duration or a 7-byte DateUTC is dropped without a detail, unlike a wrong
  // size of a float or integer.
  const Case cases[] = {
      {"duration as an 8-byte float, default scale", elements(ebml::info, {float_element(ebml::duration, 90500.0)}),
       1000000 * 90500.0 / 1e9, {}, ""},
      {"duration as a 4-byte float", elements(ebml::info, {float_element(ebml::duration, 90500.3, 4)}),
       1000000 * static_cast<double>(90500.3f) / 1e9, {}, ""},
      {"a stated scale", elements(ebml::info, {uint_element(ebml::timecode_scale, 1000),
                                               float_element(ebml::duration, 2500000.0)}),
       1000 * 2500000.0 / 1e9, {}, ""},
      {"a 2-byte duration", elements(ebml::info, {element(ebml::duration, {0x40, 0})}), 0, {},
       "a float of a size the format does not allow"},
      {"a negative duration is no running time", elements(ebml::info, {float_element(ebml::duration, -5.0)}), 0, {},
       ""},
      {"DateUTC of 0 is 2001 itself", elements(ebml::info, {element(ebml::date_utc, ByteVector(8, 0))}), 0,
       {date_2001, 0, true}, ""},
      {"DateUTC before 2001", elements(ebml::info, {element(ebml::date_utc, be(static_cast<std::uint64_t>(
                                                                            -86400000000000LL), 8))}),
       0, {static_cast<double>(-86400000000000LL) / 1e6 + date_2001, 0, true}, ""},
      {"DateUTC of 7 bytes is ignored", elements(ebml::info, {element(ebml::date_utc, ByteVector(7, 0))}), 0, {},
       ""},
      {"a scale of 0 bytes", elements(ebml::info, {element(ebml::timecode_scale, {})}), 0, {},
       "an integer of a size the format does not allow"},
      {"a scale of 9 bytes", elements(ebml::info, {element(ebml::timecode_scale, ByteVector(9, 1))}), 0, {},
       "an integer of a size the format does not allow"},
  };
  for (const Case& c : cases) {
    const Tip tip = scout_file_bytes(matroska_file("webm", {c.info, plain_tracks()}));
    EXPECT_EQ(tip.seconds, c.seconds) << c.what;
    EXPECT_EQ(tip.dates.created, c.created) << c.what;
    EXPECT_EQ(tip.reading.details, c.details) << c.what;
    EXPECT_EQ(tip.corrupted, !c.details.empty()) << c.what;
  }
}

TEST(Matroska, tracks_give_the_raster_and_the_display_aspect) {
  struct Case {
    const char* what;
    ByteVector tracks;
    std::string_view kind;
    Size raster, aspect;
  };
  // The aspect is a size with the ratio of the display size. For 16:9 on 64 x 48 the height stays
  // and the width becomes 48 * 16 / 9 = 85.33, cut to 85. A raster needs both sides, each within
  // 32 bits; lacking that, the track still makes the kind "video" and nothing counts as trouble.
  // With no video track the kind is "audio", even with no entry at all.
  const Case cases[] = {
      {"720 x 576 shown as 1024 x 576",
       elements(ebml::tracks, {video_entry({uint_element(ebml::pixel_width, 720), uint_element(ebml::pixel_height, 576),
                                            uint_element(ebml::display_width, 1024),
                                            uint_element(ebml::display_height, 576)})}),
       "video", {720, 576}, {1024, 576}},
      {"a display ratio in small numbers",
       elements(ebml::tracks, {video_entry({uint_element(ebml::pixel_width, 64), uint_element(ebml::pixel_height, 48),
                                            uint_element(ebml::display_width, 16),
                                            uint_element(ebml::display_height, 9)})}),
       "video", {64, 48}, {85, 48}},
      {"a display size of 0 counts as the pixel size",
       elements(ebml::tracks, {video_entry({uint_element(ebml::pixel_width, 64), uint_element(ebml::pixel_height, 48),
                                            uint_element(ebml::display_width, 0)})}),
       "video", {64, 48}, {}},
      {"no pixel height: no raster",
       elements(ebml::tracks, {video_entry({uint_element(ebml::pixel_width, 64)})}), "video", {}, {}},
      {"a pixel width past 32 bits counts as none",
       elements(ebml::tracks, {video_entry({uint_element(ebml::pixel_width, 0x100000000u),
                                            uint_element(ebml::pixel_height, 48)})}),
       "video", {}, {}},
      {"audio only", elements(ebml::tracks, {audio_entry()}), "audio", {}, {}},
      {"no track entry", elements(ebml::tracks, {}), "audio", {}, {}},
      {"the first video track counts",
       elements(ebml::tracks, {audio_entry(), video_entry({uint_element(ebml::pixel_width, 64),
                                                           uint_element(ebml::pixel_height, 48)}),
                               video_entry({uint_element(ebml::pixel_width, 320),
                                            uint_element(ebml::pixel_height, 240)})}),
       "video", {64, 48}, {}},
  };
  for (const Case& c : cases) {
    const Tip tip = scout_file_bytes(matroska_file("matroska", {c.tracks}));
    EXPECT_EQ(tip.kind, c.kind) << c.what;
    EXPECT_EQ(tip.raster, c.raster) << c.what;
    EXPECT_EQ(tip.aspect, c.aspect) << c.what;
    EXPECT_FALSE(tip.reading.trouble) << c.what << ": " << tip.reading.details;
  }
  // The first row has to stay the 720 x 576 one. The pixel aspect is display width * pixel height
  // over display height * pixel width: 589824 / 414720, about 1.42.
  const Tip tip = scout_file_bytes(matroska_file("matroska", {cases[0].tracks}));
  EXPECT_EQ(tip.pixel_aspect, (Fraction{1024 * 576, 720 * 576}));
}

TEST(Matroska, segment_walks) {
  struct Case {
    const char* what;
    ByteVector file;
    std::string_view details;
    double seconds;
  };
  const ByteVector info = elements(ebml::info, {float_element(ebml::duration, 2000.0)});
  const ByteVector cluster = elements(ebml::cluster, {uint_element(0xE7, 0)});
  // An error keeps what was read before it, so the 2000 ticks of 1000000 nanoseconds still give
  // 2.0 seconds once Info has been read. An unknown size is accepted for the segment and for a
  // cluster, where the walk stops anyway, but not for another child. An id byte of 0x08 announces
  // five bytes. The size 01 FF ... FE is the largest that can be stated, one below the all-ones
  // pattern for unknown, and is read up to the file's end without trouble.
  const Case cases[] = {
      {"info and tracks", matroska_file("webm", {info, plain_tracks(), cluster}), "", 2.0},
      {"a cluster before the tracks", matroska_file("webm", {info, cluster, plain_tracks()}),
       "no tracks before the first cluster", 2.0},
      {"a live stream: segment and clusters of unknown size",
       cat({ebml_header("webm"), unknown_size(0x18538067, cat({info, plain_tracks(), unknown_size(ebml::cluster)}))}),
       "", 2.0},
      {"a live stream that stops at its first cluster",
       cat({ebml_header("webm"), unknown_size(0x18538067, cat({info, unknown_size(ebml::cluster), plain_tracks()}))}),
       "no tracks before the first cluster", 2.0},
      {"another child of unknown size",
       cat({ebml_header("webm"), unknown_size(0x18538067, cat({info, unknown_size(ebml::seek_head)}))}),
       "an element of unknown size", 2.0},
      {"no segment after the header", cat({ebml_header("webm"), elements(ebml::info, {})}),
       "no segment after the header", 0},
      {"an id longer than four bytes", cat({ebml_header("webm"), ByteVector{0x08, 0x53, 0x80, 0x67, 0x80}}),
       "an element id longer than the format allows", 0},
      {"a size byte of 0", cat({ebml_header("webm"), ByteVector{0x18, 0x53, 0x80, 0x67, 0x00}}),
       "a size longer than the format allows", 0},
      {"a segment that states more than the file holds",
       cat({ebml_header("webm"), ByteVector{0x18, 0x53, 0x80, 0x67, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE},
            info, plain_tracks()}),
       "", 2.0},
      {"a segment cut short", cat({ebml_header("webm"), ByteVector{0x18, 0x53, 0x80, 0x67, 0x88}}),
       "past the end of the file", 0},
  };
  for (const Case& c : cases) {
    const Tip tip = scout_file_bytes(c.file);
    EXPECT_EQ(tip.reading.details, c.details) << c.what;
    EXPECT_EQ(tip.seconds, c.seconds) << c.what;
  }
  // Row 1, the cluster before the tracks, has to stay in place. The loop doesn't check that such a
  // file is marked.
  EXPECT_TRUE(scout_file_bytes(cases[1].file).corrupted);
}

// A search gives up once it has passed over 256 other elements.
TEST(Matroska, a_search_passes_over_at_most_255_others) {
  struct Case {
    int before;
    std::string_view details;
  };
  // With 255 voids the track type is the 256th element and is still found; with 256 it is not
  // reached. The kind expected is then "video", not the "audio" that type 2 gives.
  for (const Case c : {Case{254, ""}, Case{255, ""}, Case{256, "more elements than the walk allows"}}) {
    // An audio entry: the track type is the entry's only search.
    ByteVector entry;
    for (int i = 0; i < c.before; ++i) append(entry, element(ebml::void_element, {}));
    append(entry, uint_element(ebml::track_type, 2));
    const Tip tip =
        scout_file_bytes(matroska_file("webm", {elements(ebml::tracks, {element(ebml::track_entry, entry)})}));
    EXPECT_EQ(tip.reading.details, c.details) << c.before;
    EXPECT_EQ(tip.kind, c.details.empty() ? "audio" : "video") << c.before;
  }
  // 256 others end the search even with nothing after them.
  ByteVector children;
  // Info holds nothing but voids here, so a search that merely ran out of children would end with
  // no detail.
  for (int i = 0; i < 256; ++i) append(children, element(ebml::void_element, {}));
  const Tip tip = scout_file_bytes(matroska_file("webm", {element(ebml::info, children), plain_tracks()}));
  EXPECT_EQ(tip.reading.details, "more elements than the walk allows");
}

TEST(Matroska, the_segment_walk_stops_after_256_children) {
  struct Case {
    int before;
    std::string_view details;
  };
  // The 256th child is still looked at, the 257th is not. Unlike a search, this walk doesn't name
  // its limit: it ends as if the tracks were missing, with the wording about a cluster though this
  // segment has none.
  for (const Case c : {Case{255, ""}, Case{256, "no tracks before the first cluster"}}) {
    ByteVector segment;
    for (int i = 0; i < c.before; ++i) append(segment, element(ebml::void_element, {}));
    append(segment, plain_tracks());
    const Tip tip = scout_file_bytes(cat({ebml_header("webm"), element(0x18538067, segment)}));
    EXPECT_EQ(tip.reading.details, c.details) << c.before;
  }
}

TEST(Matroska, an_element_past_the_tip_asks_for_a_window_there) {
  // A void of 100,000 bytes before the tracks: they lie in the window.
  const ByteVector head = ebml_header("webm");
  ByteVector void_header{0xEC, 0x01};
  put(void_header, 100000, 7, ByteOrder::Big);
  const ByteVector tracks = plain_tracks();
  // 12 is the segment's four-byte id and eight-byte size. The EBML header takes 16 bytes and the
  // void's header 9, so the tracks start at 16 + 12 + 9 + 100000 = 100037.
  const std::uint64_t segment_data = head.size() + 12;
  const std::uint64_t tracks_at = segment_data + void_header.size() + 100000;
  ByteVector segment_header{0x18, 0x53, 0x80, 0x67, 0x01};
  put(segment_header, void_header.size() + 100000 + tracks.size(), 7, ByteOrder::Big);
  SparseFile file{tracks_at + tracks.size(), {}};
  file.put_bytes(0, cat({head, segment_header, void_header})).put_bytes(tracks_at, tracks);
  const TwoReads r = scout_sparse(file);
  // The offset asked for is that of the element's id, not of its payload. This needs a window_size
  // below tracks_at; otherwise the tip would hold the tracks and no window would be wanted.
  EXPECT_EQ(r.first.wanted_offset, tracks_at);
  EXPECT_EQ(r.last.tip.raster, (Size{64, 48}));
  EXPECT_FALSE(r.last.tip.reading.trouble) << r.last.tip.reading.details;
}

}  // namespace
}  // namespace tarvo::scout
