/*
 * Checks the surface record, the event payloads, the coordinate wrapping, the click sequencing and
 * the parsing of dropped URI lists, with no display needed. The last three run tables of cases
 * through one loop and print the failing input. Records and sequencers are local to their test, so
 * nothing carries over between tests through the process-wide record.
 */
#include "desktop/core/windows/video_surfaces.h"

#include <gtest/gtest.h>

namespace desktop {
namespace {

TEST(VideoSurfaces, keeps_one_pair_per_window_and_finds_the_owner_of_a_handle) {
  VideoSurfaces s;
  video_surfaces_add(s, "window-1", 0x400001);
  video_surfaces_add(s, "window-2", 0x600001);
  EXPECT_EQ(video_surfaces_label(s, 0x600001), "window-2");
  EXPECT_EQ(video_surfaces_label(s, 0x999), std::nullopt);
  EXPECT_EQ(video_surfaces_forget(s, "window-1"), 0x400001u);
  EXPECT_EQ(video_surfaces_forget(s, "window-1"), std::nullopt);  // twice is harmless
  EXPECT_EQ(video_surfaces_label(s, 0x400001), std::nullopt);     // a dropped surface sends nothing
  EXPECT_EQ(video_surfaces_label(s, 0x600001), "window-2");
}

TEST(VideoEvents, carry_their_members_in_the_page_order) {
  EXPECT_EQ(video_mouse_json("down", 12, -3), R"({"kind":"down","x":12,"y":-3})");
  EXPECT_EQ(video_drop_json({"/a/b.mkv", "/c d/é.mp3"}), R"({"paths":["/a/b.mkv","/c d/é.mp3"]})");
  // An empty drop still carries an array, not null.
  EXPECT_EQ(video_drop_json({}), R"({"paths":[]})");
}

TEST(VideoCoordinate, is_physical_pixels_taken_as_signed_16_bits) {
  struct Case {
    double logical;
    int scale;
    std::int32_t x;
  };
  // The last row is clamped first: 1e300 becomes 2147483647, or 0x7FFFFFFF, whose low half 0xFFFF
  // reads as -1. Likewise -32769 ends in 0x7FFF, giving 32767.
  const Case cases[] = {
      {0, 1, 0},         {10.9, 1, 10},      {10.5, 2, 21},     {-1, 1, -1},        {-0.5, 1, -1},
      {32767, 1, 32767}, {32768, 1, -32768}, {65536 + 5, 1, 5}, {-32769, 1, 32767}, {1e300, 1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(video_coordinate(c.logical, c.scale), c.x) << c.logical;
}

TEST(ClickSequencer, a_double_click_is_down_then_double_and_a_third_press_starts_anew) {
  struct Press {
    std::uint32_t time;
    std::int32_t x, y;
    std::string_view kind;
  };
  // In the third case, 11 is 6 pixels from 5, past the limit of 5, so that press is "down". The
  // next, at 11,10, is within 5 of it though not of the first, which shows that distance is
  // measured from the latest press.
  const std::vector<std::vector<Press>> cases = {
      {{1000, 5, 5, "down"}, {1200, 6, 5, "double"}, {1300, 6, 5, "down"}, {1400, 6, 5, "double"}},
      {{1000, 5, 5, "down"}, {1401, 5, 5, "down"}},  // too late
      {{1000, 5, 5, "down"},
       {1100, 11, 5, "down"},
       {1200, 11, 10, "double"}},                             // too far, then near the new one
      {{0xFFFFFF00u, 5, 5, "down"}, {0x40, 5, 5, "double"}},  // the clock wrapped
      {{0, 0, 0, "down"}},                                    // the first press is never double
  };
  for (const auto& presses : cases) {
    // A fresh sequencer for each case, with both limits inclusive: 400 ms and 5 pixels. A gap of
    // 401 ms is therefore the smallest that is too late.
    ClickSequencer clicks(400, 5);
    for (const Press& p : presses) EXPECT_EQ(clicks.press(p.time, p.x, p.y), p.kind) << p.time;
  }
}

TEST(PathsFromUriList, takes_local_files_in_order_and_passes_over_the_rest) {
  struct Case {
    std::string list;
    std::vector<std::string> paths;
  };
  // Separators vary on purpose: CRLF, bare LF and a last line with no ending must all split alike.
  // In the row of bad escapes, the final good address shows that a refused line does not stop
  // those after it.
  const Case cases[] = {
      {"file:///home/a/clip.mkv\r\nfile:///home/a/two%20words.mp4\r\n",
       {"/home/a/clip.mkv", "/home/a/two words.mp4"}},
      {"# a comment\r\nhttps://example.com/a.mp4\r\nfile://localhost/x/y.ogg\nfile:/z.flac",
       {"/x/y.ogg", "/z.flac"}},
      {"file://otherhost/share/a.mkv\r\nfile:///ok", {"/ok"}},
      {"file:///caf%C3%A9.mp3", {"/caf\xC3\xA9.mp3"}},
      {"file:///bad%FFname", {"/bad\xFFname"}},  // the name's bytes, which lead back to the file
      {"file:///a%2Fb\nfile:///nul%00\nfile:///short%4\nfile:///odd%zz\nfile:///fine", {"/fine"}},
      {"FILE:///UPPER\n", {"/UPPER"}},
      {"file:///a.mkv?x=1#frag", {"/a.mkv"}},
      {"file://", {}},
      {"", {}},
      {"\r\n\r\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(paths_from_uri_list(c.list), c.paths) << c.list;
}

}  // namespace
}  // namespace desktop
