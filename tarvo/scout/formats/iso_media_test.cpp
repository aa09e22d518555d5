/*
 * Builds small movies box by box, runs them through `scout_bytes` and checks the resulting `Tip`;
 * the date and place readers are also called directly. Most cases wrap one `moov` with
 * `fast_start`, so that a single box or track varies at a time. Where a movie lies beyond 10 MB of
 * media data, a sparse file and `scout_sparse` show the two reads. The tests of limits put 254,
 * 255 and 256 filler boxes before the one that matters, which places it 255th, 256th and 257th.
 */
#include "tarvo/scout/formats/iso_media.h"

#include <gtest/gtest.h>

#include "tarvo/scout/dates.h"
#include "tarvo/scout/formats/movie_test_bytes.h"
#include "tarvo/scout/scout_test_bytes.h"

namespace tarvo::scout {
namespace {

using namespace testing;

constexpr std::uint64_t ten_mb = 10'000'000;
constexpr double epoch_1904 = 2082844800.0;

Tip scout_file_bytes(const ByteVector& bytes) { return scout_bytes(bytes).tip; }

// The movie stands before the media data, and the walk ends at the movie, so the trailing `mdat`
// is never visited.
ByteVector fast_start(const ByteVector& moov, std::string_view brand = "isom") {
  return cat({ftyp(brand), moov, box("mdat", ByteVector(32, 0))});
}

TEST(IsoMedia, brands_name_the_format) {
  struct Case {
    std::string_view brand, format, kind;
    bool animated;
    std::string_view details;
  };
  // The image brands end the walk at `ftyp`, which is why they carry a detail although a readable
  // movie follows. "M4V " has no row of its own in the parser and falls through to MP4.
  const Case cases[] = {
      {"isom", "mp4", "video", false, ""},     {"M4V ", "mp4", "video", false, ""},
      {"qt  ", "mov", "video", false, ""},     {"3gp5", "3gp", "video", false, ""},
      {"3g2a", "3gp", "video", false, ""},     {"M4A ", "m4a", "audio", false, ""},
      {"M4B ", "m4a", "audio", false, ""},     {"M4P ", "m4a", "audio", false, ""},
      {"heic", "heic", "image", false, "item properties not read"},
      {"mif1", "heic", "image", false, "item properties not read"},
      {"msf1", "heic", "image", true, "item properties not read"},
      {"avif", "avif", "image", false, "item properties not read"},
      {"avis", "avif", "image", true, "item properties not read"},
  };
  for (const Case& c : cases) {
    const Tip tip = scout_file_bytes(fast_start(boxes("moov", {mvhd(0, 0, 1000, 2000), video_track(64, 48, 64, 48)}),
                                                c.brand));
    SCOPED_TRACE(c.brand);
    EXPECT_EQ(tip.format, c.format);
    EXPECT_EQ(tip.kind, c.kind);
    EXPECT_EQ(tip.animated, c.animated);
    EXPECT_EQ(tip.reading.details, c.details);
    EXPECT_TRUE(tip.reading.parsed);
  }
}

// Display and stored size are equal here, so there is no stretch and the aspect stays empty. A
// missing `wanted_offset` and a count of one read show that no second window was asked for.
TEST(IsoMedia, a_fast_start_movie_reads_from_the_tip_alone) {
  const ByteVector file = fast_start(boxes("moov", {mvhd(3'700'000'000u, 3'700'000'100u, 600, 3000),
                                                     video_track(64, 48, 64, 48)}));
  const Scouted s = scout_bytes(file);
  EXPECT_FALSE(s.wanted_offset);
  EXPECT_EQ(s.tip.reading.reads, 1u);
  EXPECT_FALSE(s.tip.reading.trouble) << s.tip.reading.details;
  EXPECT_EQ(s.tip.seconds, 3000.0 / 600.0);
  EXPECT_EQ(s.tip.raster, (Size{64, 48}));
  EXPECT_EQ(s.tip.aspect, Size{});
  EXPECT_EQ(s.tip.dates.created, (When{(3'700'000'000.0 - epoch_1904) * 1000.0, 0, true}));
  EXPECT_EQ(s.tip.dates.modified, (When{(3'700'000'100.0 - epoch_1904) * 1000.0, 0, true}));
  EXPECT_EQ(s.tip.taken.from, "Created");
}

TEST(IsoMedia, movie_headers) {
  struct Case {
    const char* what;
    ByteVector mvhd;
    double seconds;
    When created;
  };
  // The arguments of `mvhd` are creation, modification, time scale and duration: 900000 / 90000 is
  // 10 seconds. A creation time of 2082844800 is exactly 1970, which gives stamp 0, the same as no
  // date. One of 1000 lies before 1970 and must give a negative stamp, where unsigned arithmetic
  // would give a huge positive one.
  const Case cases[] = {
      {"version 1 with 64-bit fields", mvhd(3'700'000'000u, 0, 90000, 900000, true), 10.0,
       {(3'700'000'000.0 - epoch_1904) * 1000.0, 0, true}},
      {"time scale 0 leaves the running time alone", mvhd(0, 0, 0, 900000), 0, {}},
      {"creation time 0 is no date", mvhd(0, 0, 1000, 1500), 1.5, {}},
      {"creation at 1970 itself is no date either", mvhd(2'082'844'800u, 0, 1000, 1500), 1.5, {}},
      {"before 1970 the stamp is negative, never wrapped", mvhd(1000, 0, 1000, 1500), 1.5,
       {(1000.0 - epoch_1904) * 1000.0, 0, true}},
      {"a zero duration is no running time", mvhd(0, 0, 1000, 0), 0, {}},
  };
  for (const Case& c : cases) {
    const Tip tip = scout_file_bytes(fast_start(boxes("moov", {c.mvhd})));
    EXPECT_EQ(tip.seconds, c.seconds) << c.what;
    EXPECT_EQ(tip.dates.created, c.created) << c.what;
    EXPECT_FALSE(tip.reading.trouble) << c.what << ": " << tip.reading.details;
  }
}

TEST(IsoMedia, the_track_matrix_gives_the_orientation_and_turns_the_raster) {
  struct Case {
    int degrees;
    std::uint32_t orientation;
    Size raster;
  };
  // Quarter turns swap the sides in the final raster, 64 x 48 becoming 48 x 64; a half turn does
  // not.
  const Case cases[] = {{0, 1, {64, 48}}, {90, 6, {48, 64}}, {180, 3, {64, 48}}, {270, 8, {48, 64}}};
  for (const Case& c : cases) {
    const Tip tip = scout_file_bytes(fast_start(boxes("moov", {video_track(64, 48, 64, 48, turned(c.degrees))})));
    EXPECT_EQ(tip.orientation, c.orientation) << c.degrees;
    EXPECT_EQ(tip.raster, c.raster) << c.degrees;
  }
  // Only the exact values count: a scaled quarter turn is no turn.
  const Matrix scaled{0, 0x20000, -0x20000, 0};
  EXPECT_EQ(scout_file_bytes(fast_start(boxes("moov", {video_track(64, 48, 64, 48, scaled)}))).orientation, 1u);
  // A version 1 track header has its matrix 12 bytes further on.
  const ByteVector v1 = boxes("trak", {tkhd(64, 48, turned(90), true),
                                       media("vide", stsd(sample_entry(64, 48)))});
  EXPECT_EQ(scout_file_bytes(fast_start(boxes("moov", {v1}))).orientation, 6u);
}

// The track header that comes too late has another width and a quarter turn. Had it been used, the
// orientation would be 6, the raster swapped and the aspect no longer empty.
TEST(IsoMedia, a_track_header_after_the_media_box_does_not_count) {
  const ByteVector trak =
      boxes("trak", {media("vide", stsd(sample_entry(64, 48))), tkhd(128, 48, turned(90))});
  const Tip tip = scout_file_bytes(fast_start(boxes("moov", {trak})));
  EXPECT_EQ(tip.orientation, 1u);
  EXPECT_EQ(tip.raster, (Size{64, 48}));
  EXPECT_EQ(tip.aspect, Size{});
}

TEST(IsoMedia, pixel_aspect_from_pasp_or_the_track_header) {
  struct Case {
    const char* what;
    ByteVector track;
    Fraction pixel_aspect;
    Size aspect;
  };
  // The first two sizes of `video_track` are the display size in the track header, the last two
  // the stored size. 1440 pixels at 4:3 are shown 1920 wide. From the track header the ratio comes
  // out unreduced, as 1920 * 1080 to 1080 * 1440, so the expected value is written as the same
  // products.
  const Case cases[] = {
      {"pasp 4:3", video_track(1440, 1080, 1440, 1080, {}, pasp(4, 3)), {4, 3}, {1920, 1080}},
      {"no pasp, a wider track header", video_track(1920, 1080, 1440, 1080), {1920 * 1080, 1080 * 1440}, {1920, 1080}},
      {"pasp with a zero spacing uses the track header", video_track(1920, 1080, 1440, 1080, {}, pasp(0, 3)),
       {1920 * 1080, 1080 * 1440}, {1920, 1080}},
      {"a track header of the stored size", video_track(1440, 1080, 1440, 1080), {0, 0}, {}},
      {"a track header of zero size", video_track(0, 0, 1440, 1080), {0, 0}, {}},
  };
  for (const Case& c : cases) {
    const Tip tip = scout_file_bytes(fast_start(boxes("moov", {c.track})));
    EXPECT_EQ(tip.pixel_aspect, c.pixel_aspect) << c.what;
    EXPECT_EQ(tip.raster, (Size{1440, 1080})) << c.what;
    EXPECT_EQ(tip.aspect, c.aspect) << c.what;
  }
}

// A movie becomes audio when it has tracks and none of them is a picture track. The order of the
// tracks does not matter, and a movie with no track stays a video.
TEST(IsoMedia, tracks_decide_between_audio_and_video) {
  EXPECT_EQ(scout_file_bytes(fast_start(boxes("moov", {sound_track()}))).kind, "audio");
  EXPECT_EQ(scout_file_bytes(fast_start(boxes("moov", {sound_track(), video_track(64, 48, 64, 48)}))).kind,
            "video");
  EXPECT_EQ(scout_file_bytes(fast_start(boxes("moov", {mvhd(0, 0, 1000, 1000)}))).kind, "video");
  // Only the first picture track is read.
  const Tip two = scout_file_bytes(fast_start(boxes("moov", {video_track(64, 48, 64, 48),
                                                             video_track(320, 240, 320, 240)})));
  EXPECT_EQ(two.raster, (Size{64, 48}));
}

TEST(IsoMedia, damaged_picture_tracks) {
  struct Case {
    const char* what;
    ByteVector track;
    std::string_view details;
  };
  const ByteVector no_stsd = boxes("trak", {tkhd(64, 48), boxes("mdia", {hdlr("vide"), boxes("minf", {
                                                                          box("stbl", {})})})});
  // Each row gets one step further down the track: no `stsd` at all, an `stsd` that ends right
  // after its 8 fixed bytes, an entry of 60 bytes where 78 are needed, and a complete entry with
  // width 0.
  const Case cases[] = {
      {"no sample description", no_stsd, "a picture track with no sample description"},
      {"no entry", boxes("trak", {media("vide", box("stsd", ByteVector(8, 0)))}), "a sample description with no entry"},
      {"a short entry", boxes("trak", {media("vide", stsd(box("avc1", ByteVector(60, 0))))}),
       "a sample entry shorter than a picture's fields"},
      {"a zero width", video_track(64, 48, 0, 48), "a zero size in the sample description"},
  };
  for (const Case& c : cases) {
    // The movie header stands before the track so that its 2 seconds are already in the tip when
    // the damage is met.
    const Tip tip = scout_file_bytes(fast_start(boxes("moov", {mvhd(0, 0, 1000, 2000), c.track})));
    EXPECT_EQ(tip.reading.details, c.details) << c.what;
    EXPECT_TRUE(tip.corrupted) << c.what;
    EXPECT_EQ(tip.seconds, 2.0) << c.what;  // read before the damage, kept
  }
}

TEST(IsoMedia, box_sizes_and_offsets) {
  struct Case {
    const char* what;
    ByteVector bytes;
    std::string_view details;
    bool corrupted, chopped;
  };
  const ByteVector movie = boxes("moov", {mvhd(0, 0, 1000, 2000)});
  // Sizes below the header, 12 for a large box and 7 for a plain one, are damage. A size of 0 is
  // legal and gives a limit instead, except for the movie box, which is still read. Running past
  // the file sets `chopped`, whether a box claims too much or the walk looks for one more box.
  const Case cases[] = {
      {"a box of size 1 with a large size of 12", cat({ftyp("isom"), large_box(12, "free")}),
       "a box shorter than its header", true, false},
      {"a box of size 7", cat({ftyp("isom"), box_stated(7, "free")}), "a box shorter than its header", true, false},
      {"a large size that makes the offset overflow",
       cat({ftyp("isom"), large_box(0xFFFFFFFFFFFFFFF0u, "free", ByteVector(8, 0))}),
       "an offset sum that overflows", true, false},
      {"a large box that is read like any other", cat({ftyp("isom"), large_box(24, "free", ByteVector(8, 0)), movie}),
       "", false, false},
      {"a free box of size 0 runs to the end", cat({ftyp("isom"), box_stated(0, "free")}),
       "a box that runs to the end of the file", false, false},
      {"media data of size 0 runs to the end", cat({ftyp("isom"), box_stated(0, "mdat")}),
       "a box that runs to the end of the file", false, false},
      {"a movie box of size 0 reads to the end of the file", cat({ftyp("isom"), box_stated(0, "moov"),
                                                                  mvhd(0, 0, 1000, 2000)}),
       "past the end of the file", false, true},
      {"nothing after the last box", cat({ftyp("isom"), box("free", {})}), "past the end of the file", false, true},
      {"a box that reaches past the file", cat({ftyp("isom"), box_stated(4000, "free")}),
       "past the end of the file", false, true},
  };
  for (const Case& c : cases) {
    const Tip tip = scout_file_bytes(c.bytes);
    EXPECT_EQ(tip.reading.details, c.details) << c.what;
    EXPECT_EQ(tip.corrupted, c.corrupted) << c.what;
    EXPECT_EQ(tip.chopped, c.chopped) << c.what;
  }
  // Index 6 is the movie box of size 0, so a row added above it has to move this number. Its
  // children are read until none is left in the file, which reports a cut but keeps the running
  // time.
  const Tip zero_moov = scout_file_bytes(cases[6].bytes);
  EXPECT_EQ(zero_moov.seconds, 2.0);
}

TEST(IsoMedia, a_file_without_ftyp_is_a_quicktime_movie) {
  const Tip tip = scout_file_bytes(cat({boxes("moov", {mvhd(0, 0, 1000, 2000), video_track(64, 48, 64, 48)}),
                                        box("mdat", ByteVector(16, 0))}));
  EXPECT_EQ(tip.format, "mov");
  EXPECT_EQ(tip.kind, "video");
  EXPECT_EQ(tip.seconds, 2.0);
}

// The top level refuses a 257th box.
TEST(IsoMedia, the_top_level_walk_allows_256_boxes) {
  struct Case {
    int free_boxes;
    std::string_view details;
  };
  // With 255 fillers the movie is the 256th box and is read; with 256 it is the 257th and is not.
  const Case cases[] = {{254, ""}, {255, ""}, {256, "more boxes than the walk allows"}};
  for (const Case& c : cases) {
    ByteVector file;
    for (int i = 0; i < c.free_boxes; ++i) append(file, box("free", {}));
    append(file, boxes("moov", {mvhd(0, 0, 1000, 2000)}));
    const Tip tip = scout_file_bytes(file);
    EXPECT_EQ(tip.reading.details, c.details) << c.free_boxes;
    EXPECT_EQ(tip.seconds, c.details.empty() ? 2.0 : 0) << c.free_boxes;
  }
  // The count is tested before the next header, so the detail names the limit and not the end of
  // the file.
  ByteVector only_free;
  for (int i = 0; i < 256; ++i) append(only_free, box("free", {}));
  EXPECT_EQ(scout_file_bytes(only_free).reading.details, "more boxes than the walk allows");
}

// A search gives up when the 256th box it examined is not the one sought.
TEST(IsoMedia, a_search_examines_at_most_256_boxes) {
  struct Case {
    int before;
    std::string_view details;
  };
  const Case cases[] = {{254, ""}, {255, ""}, {256, "more boxes than the walk allows"}};
  for (const Case& c : cases) {
    // A sound track: the handler search is the only one.
    ByteVector mdia_children;
    for (int i = 0; i < c.before; ++i) append(mdia_children, box("free", {}));
    append(mdia_children, hdlr("soun"));
    const ByteVector trak = boxes("trak", {tkhd(64, 48), box("mdia", mdia_children)});
    const Tip tip = scout_file_bytes(fast_start(boxes("moov", {trak})));
    EXPECT_EQ(tip.reading.details, c.details) << c.before;
    // The change to audio comes at the end of the movie walk. A search that gives up ends that
    // walk early, and the kind stays what the brand said.
    EXPECT_EQ(tip.kind, c.details.empty() ? "audio" : "video") << c.before;
  }
  // The 256th box being the last one does not help.
  ByteVector only_free;
  for (int i = 0; i < 256; ++i) append(only_free, box("free", {}));
  const Tip tip = scout_file_bytes(fast_start(boxes("moov", {boxes("trak", {box("mdia", only_free)})})));
  EXPECT_EQ(tip.reading.details, "more boxes than the walk allows");
}

TEST(IsoMedia, a_track_examines_at_most_256_children) {
  struct Case {
    int before;
    std::string_view details;
  };
  // The media box itself is a child and counts: after 255 fillers it is the 256th and is read,
  // after 256 the walk has already given up.
  const Case cases[] = {{254, ""}, {255, ""}, {256, "more boxes in a track than the walk allows"}};
  for (const Case& c : cases) {
    ByteVector children;
    for (int i = 0; i < c.before; ++i) append(children, box("free", {}));
    append(children, media("vide", stsd(sample_entry(64, 48))));
    const Tip tip = scout_file_bytes(fast_start(boxes("moov", {box("trak", children)})));
    EXPECT_EQ(tip.reading.details, c.details) << c.before;
  }
}

TEST(IsoMedia, the_movie_walk_stops_quietly_after_256_children) {
  struct Case {
    int before;
    double seconds;
  };
  // Unlike the other walks this one reports nothing. A movie header in 257th place just goes
  // unread, which leaves the running time at 0.
  const Case cases[] = {{254, 2.0}, {255, 2.0}, {256, 0}};
  for (const Case& c : cases) {
    ByteVector children;
    for (int i = 0; i < c.before; ++i) append(children, box("free", {}));
    append(children, mvhd(0, 0, 1000, 2000));
    const Tip tip = scout_file_bytes(fast_start(box("moov", children)));
    EXPECT_EQ(tip.seconds, c.seconds) << c.before;
    EXPECT_FALSE(tip.reading.trouble) << c.before;
  }
}

// ftyp, free, mdat of 10 MB, then moov: the first parse asks for the window
// at the media data's end, the second reads the movie from it.
TEST(IsoMedia, a_movie_after_the_media_data_comes_from_the_second_window) {
  // The last box is a bare 8-byte header that claims 10 MB; its content is never written.
  const ByteVector head = cat({ftyp("qt  "), box("free", ByteVector(8, 0)), box_stated(ten_mb, "mdat")});
  const ByteVector moov = boxes("moov", {mvhd(3'700'000'000u, 0, 1000, 12500), video_track(64, 48, 64, 48, turned(90))});
  // The media data box begins 8 bytes before the end of `head`, and its stated size counts from
  // there.
  const std::uint64_t mdat_end = head.size() - 8 + ten_mb;
  SparseFile file{mdat_end + moov.size(), {}};
  file.put_bytes(0, head).put_bytes(mdat_end, moov);
  const TwoReads r = scout_sparse(file);
  EXPECT_EQ(r.first.wanted_offset, mdat_end);
  EXPECT_EQ(r.first.tip.reading.details, "index at the end");
  EXPECT_EQ(r.last.tip.reading.reads, 2u);
  EXPECT_FALSE(r.last.tip.reading.trouble) << r.last.tip.reading.details;
  EXPECT_EQ(r.last.tip.format, "mov");
  EXPECT_EQ(r.last.tip.seconds, 12.5);
  EXPECT_EQ(r.last.tip.raster, (Size{48, 64}));
  EXPECT_EQ(r.last.tip.orientation, 6u);
  EXPECT_FALSE(r.last.tip.chopped);

  // The same file cut inside the media data.
  SparseFile cut{300000, {}};
  cut.put_bytes(0, head);
  const TwoReads c = scout_sparse(cut);
  EXPECT_FALSE(c.first.wanted_offset);
  EXPECT_TRUE(c.first.tip.chopped);
  EXPECT_EQ(c.first.tip.reading.details, "index at the end");
}

TEST(IsoMedia, media_data_whose_end_is_held_is_stepped_over) {
  // The depth rises to the byte after the media data.
  const ByteVector file = cat({ftyp("isom"), box("mdat", ByteVector(1000, 0)),
                               boxes("moov", {mvhd(0, 0, 1000, 2000)})});
  const Tip tip = scout_file_bytes(file);
  EXPECT_EQ(tip.seconds, 2.0);
  EXPECT_EQ(tip.reading.reads, 1u);
}

// The parser keeps its own copies of these two names in an unnamed namespace, out of reach from
// here; both pairs have to agree.
constexpr std::string_view creation = "com.apple.quicktime.creationdate";
constexpr std::string_view location = "com.apple.quicktime.location.ISO6709";

TEST(IsoMedia, quicktime_keys_give_the_apple_date_and_the_place) {
  // Item numbers follow the order in `keys`, counted from 1, so the date is item 2 and the place
  // item 3. The first key is one the parser does not look for.
  const ByteVector meta = quicktime_meta(
      {hdlr("mdta"), keys({"com.apple.quicktime.make", creation, location}),
       boxes("ilst", {item(1, "Apple"), item(2, "2019-05-12T14:23:45+0200"), item(3, "+37.7749-122.4194+010.000/")})});
  const Tip tip = scout_file_bytes(fast_start(boxes("moov", {mvhd(3'700'000'000u, 0, 1000, 2000), meta})));
  const double local = *civil_to_ms(2019, 5, 12, 14, 23, 45);
  // +0200 is 120 minutes ahead of UTC, so the stamp is the local time less 120 * 60000 ms.
  EXPECT_EQ(tip.dates.apple, (When{local - 120 * 60000.0, 120, true}));
  // The expected degrees are built like the parser's, whole part plus digits over a power of ten,
  // so that the doubles compare equal.
  EXPECT_EQ(tip.place, (Place{37 + 7749 / 1e4, -(122 + 4194 / 1e4), true}));
  // The movie header has a creation date too, so this also shows that the Apple date is preferred.
  EXPECT_EQ(tip.taken.from, "Apple");
  EXPECT_EQ(tip.taken.zone, "Stated");
  EXPECT_FALSE(tip.reading.trouble) << tip.reading.details;
}

TEST(IsoMedia, metadata_with_version_and_flags_inside_user_data) {
  // The ISO form: version and flags before the children.
  const ByteVector meta = box("meta", cat({be(0, 4), hdlr("mdta"), keys({creation}),
                                           boxes("ilst", {item(1, "2019-05-12T14:23:45Z")})}));
  // Two sources in one box: the date comes from the keys, the place from the separate place box.
  const ByteVector udta = boxes("udta", {meta, place_box("+48.8566+002.3522/")});
  const Tip tip = scout_file_bytes(fast_start(boxes("moov", {udta})));
  EXPECT_EQ(tip.dates.apple, (When{*civil_to_ms(2019, 5, 12, 14, 23, 45), 0, true}));
  EXPECT_EQ(tip.place, (Place{48 + 8566 / 1e4, 2 + 3522 / 1e4, true}));
}

TEST(IsoMedia, damaged_metadata_lets_the_movie_walk_go_on) {
  ByteVector bad_keys = keys({creation});
  put_at(bad_keys, 16, 4, 4, ByteOrder::Big);  // the first key's size: below its header
  const ByteVector meta = quicktime_meta({hdlr("mdta"), bad_keys, boxes("ilst", {})});
  // The metadata stands before the movie header, so a running time of 2 seconds proves that the
  // walk went on after the damage. That damage is not reported in the tip either.
  const Tip tip = scout_file_bytes(fast_start(boxes("moov", {meta, mvhd(0, 0, 1000, 2000)})));
  EXPECT_EQ(tip.seconds, 2.0);
  EXPECT_FALSE(tip.reading.trouble);
  EXPECT_FALSE(tip.corrupted);
}

TEST(IsoMedia, only_the_first_256_keys_are_read) {
  struct Case {
    int before;
    bool dated;
  };
  for (const Case c : {Case{255, true}, Case{256, false}}) {
    // The box states 300 keys and really holds them, so it is the cap and not the data that ends
    // the loop. The wanted key is number 256 in the first case and 257 in the second, and its item
    // carries the same number.
    ByteVector entries = cat({be(0, 4), be(300, 4)});
    for (int i = 0; i < 300; ++i) {
      const std::string_view name = i == c.before ? creation : "com.example.other";
      append(entries, cat({be(name.size() + 8, 4), text_bytes("mdta"), text_bytes(name)}));
    }
    const ByteVector meta = quicktime_meta(
        {hdlr("mdta"), box("keys", entries),
         boxes("ilst", {item(static_cast<std::uint32_t>(c.before + 1), "2019-05-12T14:23:45Z")})});
    const Tip tip = scout_file_bytes(fast_start(boxes("moov", {meta})));
    EXPECT_EQ(tip.dates.apple.zoned, c.dated) << c.before;
  }
}

TEST(IsoMedia, zoned_dates) {
  struct Case {
    std::string_view text;
    When when;
  };
  const double local = *civil_to_ms(2019, 5, 12, 14, 23, 45);
  // With a fraction of a second the text is 29 bytes long and fits none of the zone layouts, so
  // the time is kept without a zone, as it is for hour 24, minute 60 and a wrong separator. 02:00
  // at +0200 is midnight UTC on 1970-01-01, which gives stamp 0 and therefore no date.
  const Case cases[] = {
      {"2019-05-12T14:23:45+0200", {local - 120 * 60000.0, 120, true}},
      {"2019-05-12T14:23:45-02:30", {local + 150 * 60000.0, -150, true}},
      {"2019-05-12T14:23:45Z", {local, 0, true}},
      {"2019-05-12T14:23:45.123+02:00", {local, 0, false}},
      {"2019-05-12T14:23:45", {local, 0, false}},
      {"2019-05-12T14:23:45+2400", {local, 0, false}},
      {"2019-05-12T14:23:45+0260", {local, 0, false}},
      {"2019-05-12T14:23:45+02-00", {local, 0, false}},
      {"1970-01-01T00:00:00Z", {}},
      {"1970-01-01T02:00:00+0200", {}},
      {"1970-01-01T00:00:00", {}},
      {"not a date at all, no", {}},
      {"2019-13-12T14:23:45Z", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_zoned_date(as_bytes(c.text)), c.when) << c.text;
}

TEST(IsoMedia, iso6709_places) {
  struct Case {
    std::string_view text;
    std::optional<Place> place;
  };
  // +4012.5 reads as 4012.5 degrees and fails the range of 90. Twelve fraction digits are stepped
  // over and leave 37, while ten whole digits are refused. A lone latitude gives nothing, because
  // both numbers are required.
  const Case cases[] = {
      {"+37.7749-122.4194+010.000/", Place{37 + 7749 / 1e4, -(122 + 4194 / 1e4), true}},
      {"-33.8650+151.2094/", Place{-(33 + 8650 / 1e4), 151 + 2094 / 1e4, true}},
      {"+40-074/", Place{40, -74, true}},
      {"+00.0000+000.0000/", std::nullopt},
      {"+91.0000+010.0000/", std::nullopt},
      {"+10.0000+180.0001/", std::nullopt},
      {"37.7749-122.4194/", std::nullopt},
      {"+4012.5-07400.0/", std::nullopt},
      {"+37.774900000000-122.4194/", Place{37, -(122 + 4194 / 1e4), true}},
      {"+1234567890-010/", std::nullopt},
      {"+37.7749", std::nullopt},
      {"+", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_iso6709(as_bytes(c.text)), c.place) << c.text;
}

TEST(IsoMedia, signed_decimals_answer_the_rest) {
  const auto read = parse_signed_decimal(as_bytes("+12.5x"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->first, 12 + 5 / 1e1);
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(read->second.data()), read->second.size()), "x");
  // A point with no digits after it is consumed as part of the number, so nothing is left over.
  const auto dot = parse_signed_decimal(as_bytes("-7."));
  ASSERT_TRUE(dot);
  EXPECT_EQ(dot->first, -7.0);
  EXPECT_TRUE(dot->second.empty());
}

TEST(IsoMedia, a_place_box_is_read_no_further_than_its_box) {
  // The stated length runs past the box: the text stops at the box's end.
  ByteVector place = place_box("+37.7749-122.4194/");
  // Offset 8 is right after the box header, where the text's length stands. It now says 60 for a
  // text of 18 bytes.
  put_at(place, 8, 60, 2, ByteOrder::Big);
  const Tip tip = scout_file_bytes(fast_start(boxes("moov", {boxes("udta", {place}), mvhd(0, 0, 1000, 2000)})));
  EXPECT_TRUE(tip.place.known);
  // The movie header comes after the user data, so this shows that the walk continued from the
  // box's real end.
  EXPECT_EQ(tip.seconds, 2.0);
}

}  // namespace
}  // namespace tarvo::scout
