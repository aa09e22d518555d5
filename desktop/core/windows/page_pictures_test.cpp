#include "desktop/core/windows/page_pictures.h"

#include <gtest/gtest.h>

namespace desktop {
namespace {

using Paths = std::vector<std::string>;

void report(PagePictures& pictures, const Paths& handed, const Paths& drawn = {}) {
  ASSERT_TRUE(note_page_pictures(pictures, {{"handed", handed}, {"drawn", drawn}}));
}

nlohmann::json suspects(const PagePictures& pictures) {
  return nlohmann::json::parse(page_suspects_json(pictures));
}

TEST(PagePictures, a_picture_drawn_before_the_ending_is_no_suspect_and_one_handed_twice_is_drawn_twice) {
  PagePictures pictures;
  report(pictures, {"/p/a.jpg", "/p/b.jpg", "/p/b.jpg"});
  report(pictures, {}, {"/p/a.jpg", "/p/b.jpg"});
  const PictureEnding ending = pictures_at_ending(pictures, EndingPace::Apart);
  EXPECT_EQ(ending.refused, Paths{"/p/b.jpg"}) << "the table's copy of b was still in the engine, alone";
  EXPECT_TRUE(ending.suspected.empty());
  EXPECT_TRUE(pictures.handed.empty());
}

// The crasher is in the engine with three good pictures: all four are
// suspects, each handed over again alone; the crasher ends the engine again,
// alone, and is refused, and the good ones are cleared once drawn.
TEST(PagePictures, suspects_among_several_are_tried_alone_and_the_one_that_ends_the_engine_again_is_refused) {
  PagePictures pictures;
  report(pictures, {"/p/1.jpg", "/p/bad.bmp", "/p/3.jpg", "/p/4.jpg"});
  PictureEnding first = pictures_at_ending(pictures, EndingPace::Apart);
  EXPECT_EQ(first.suspected, (Paths{"/p/1.jpg", "/p/3.jpg", "/p/4.jpg", "/p/bad.bmp"}));
  EXPECT_TRUE(first.refused.empty());
  EXPECT_TRUE(first.names_new());

  report(pictures, {"/p/1.jpg"});
  report(pictures, {"/p/3.jpg"}, {"/p/1.jpg"});
  report(pictures, {"/p/bad.bmp"}, {"/p/3.jpg"});
  const PictureEnding second = pictures_at_ending(pictures, EndingPace::Apart);
  EXPECT_EQ(second.refused, Paths{"/p/bad.bmp"});
  EXPECT_TRUE(second.suspected.empty());
  EXPECT_EQ(suspects(pictures), (nlohmann::json{{"refused", {"/p/bad.bmp"}}, {"suspected", {"/p/4.jpg"}}}));

  // An ending with nothing in the engine, or only what is refused already,
  // names nobody.
  EXPECT_FALSE(pictures_at_ending(pictures, EndingPace::Apart).names_new());
}

TEST(PagePictures, a_suspect_among_several_a_second_time_is_refused) {
  PagePictures pictures;
  report(pictures, {"/p/a.png", "/p/b.png"});
  pictures_at_ending(pictures, EndingPace::Apart);
  report(pictures, {"/p/a.png", "/p/c.png"});
  const PictureEnding again = pictures_at_ending(pictures, EndingPace::Apart);
  EXPECT_EQ(again.refused, Paths{"/p/a.png"});
  EXPECT_EQ(again.suspected, Paths{"/p/c.png"});
}

TEST(PagePictures, reports_that_are_not_lists_of_paths_or_hold_too_many_are_refused_whole) {
  const struct {
    const char* what;
    nlohmann::json args;
    const char* failure;
  } cases[] = {
      {"not a record", nlohmann::json::array(), "shell: page.pictures takes {handed, drawn}, lists of paths"},
      {"handed a text", {{"handed", "/p/a"}}, "shell: page.pictures takes handed, a list of paths"},
      {"a number among the drawn",
       {{"drawn", {"/p/a", 3}}},
       "shell: page.pictures takes drawn, a list of paths"},
      {"an empty path", {{"handed", {""}}}, "shell: page.pictures takes handed, a list of paths"},
  };
  for (const auto& c : cases) {
    PagePictures pictures;
    const auto noted = note_page_pictures(pictures, c.args);
    ASSERT_FALSE(noted) << c.what;
    EXPECT_EQ(noted.error(), c.failure) << c.what;
    EXPECT_TRUE(pictures.handed.empty()) << c.what;
  }
  PagePictures full;
  for (std::size_t i = 0; i < page_pictures_at_most; ++i) full.handed["/p/" + std::to_string(i)] = 1;
  const auto over = note_page_pictures(full, {{"handed", {"/p/one-more"}}});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "shell: a page hands at most 20000 pictures to the engine at once, not 20001");
  EXPECT_TRUE(note_page_pictures(full, {{"drawn", {"/p/0"}}})) << "a drawn picture is always taken";
}

// Endings in a storm (a folder of crashers): a suspect the engine never drew
// in this window is refused at once, and one it drew before (a photograph
// the new page draws again) is drawn again alone, as at any ending.
TEST(PagePictures, at_an_ending_close_on_another_the_suspects_never_drawn_are_refused_at_once) {
  PagePictures pictures;
  report(pictures, {"/p/photo.jpg"});
  report(pictures, {}, {"/p/photo.jpg"});
  report(pictures, {"/p/photo.jpg", "/p/new.png", "/p/bad-1.png", "/p/bad-2.png"});
  const PictureEnding close = pictures_at_ending(pictures, EndingPace::Close);
  EXPECT_EQ(close.refused, (Paths{"/p/bad-1.png", "/p/bad-2.png", "/p/new.png"}));
  EXPECT_EQ(close.suspected, Paths{"/p/photo.jpg"});

  // The same in the engine at an ending apart from others: all are drawn
  // again alone.
  PagePictures apart;
  report(apart, {"/p/photo.jpg"});
  report(apart, {}, {"/p/photo.jpg"});
  report(apart, {"/p/photo.jpg", "/p/new.png", "/p/bad-1.png"});
  EXPECT_EQ(pictures_at_ending(apart, EndingPace::Apart).suspected,
            (Paths{"/p/bad-1.png", "/p/new.png", "/p/photo.jpg"}));
}

// A report of a drawing the core never heard handed over is no sign that the
// engine drew it; and what is kept of the drawn ones is bounded: the oldest
// goes first.
TEST(PagePictures, the_pictures_kept_as_drawn_are_those_handed_over_and_the_latest_ones) {
  PagePictures pictures;
  report(pictures, {}, {"/p/never-handed.png"});
  EXPECT_FALSE(pictures.drawn.paths.contains("/p/never-handed.png"));
  for (std::size_t i = 0; i <= page_pictures_drawn_kept; ++i) {
    const std::string path = "/p/" + std::to_string(i) + ".jpg";
    report(pictures, {path}, {path});
  }
  EXPECT_EQ(pictures.drawn.paths.size(), page_pictures_drawn_kept);
  EXPECT_FALSE(pictures.drawn.paths.contains("/p/0.jpg"));
  EXPECT_TRUE(pictures.drawn.paths.contains("/p/1.jpg"));
  EXPECT_TRUE(pictures.drawn.paths.contains("/p/" + std::to_string(page_pictures_drawn_kept) + ".jpg"));
}

}  // namespace
}  // namespace desktop
