/*
 * Sends thumbnail_render and thumbnail_natural through a real dispatcher and checks the bytes of
 * the reply, or the exact failure text. The base fixture writes a small bitmap to a temporary
 * folder and turns the dispatcher's callback into a plain return value; the derived fixture adds
 * an SVG and names the executable that draws it, which must happen before its first test. The
 * reply tests read the 20-byte header first, because its width is needed to find a pixel.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "brisol/picture/bmp_builder_test.h"
#include "brisol/picture/drawing_child.h"
#include "desktop/core/commands/command_modules.h"
#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/dispatch/command_table.h"
#include "desktop/core/dispatch/dispatcher.h"
#include "desktop/core/state/app.h"

namespace desktop {
namespace {

using namespace std::chrono_literals;

// GoogleTest builds a new fixture for each test. Members are initialised in the order they are
// declared, so table, app and pool must stay above the dispatcher, and folder above picture.
struct ThumbnailCommands : ::testing::Test {
  App app;
  BlockingPool pool;
  CommandTable table{all_command_rows()};
  Dispatcher dispatcher{table, app, pool};
  // The process id keeps test processes that run at the same time out of each other's folder.
  // Tests within one process reuse the name, so each removes the folder when it ends.
  std::string folder = std::filesystem::temp_directory_path() / ("vamu-thumbs-" + std::to_string(::getpid()));
  std::string picture = folder + "/eight by four.bmp";

  void SetUp() override {
    std::filesystem::create_directories(folder);
    // 8 x 4, 24 bits, every pixel (10, 200, 30).
    brisol::testing::BmpRecipe recipe;
    recipe.width = 8;
    recipe.height = 4;
    // 32 is 8 times 4 pixels. The bytes go in as blue, green, red, the order a 24-bit bitmap
    // stores them in, so 30, 200, 10 is the colour (10, 200, 30).
    for (int i = 0; i < 32; ++i) recipe.pixels.insert(recipe.pixels.end(), {30, 200, 10});
    auto bytes = brisol::testing::bmp_file(recipe);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a test opens it.
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Waits for the answer, because both thumbnail commands run as Runs::Async and may answer after
  // invoke has returned. The checks are EXPECT, since ASSERT can only be used in a function that
  // returns void.
  Answer call(const std::string& name, const nlohmann::json& args) {
    std::promise<Answer> answered;
    auto future = answered.get_future();
    EXPECT_TRUE(dispatcher.invoke(
        {name, args.dump(), "window-1", [&](Answer a) { answered.set_value(std::move(a)); }}));
    EXPECT_EQ(future.wait_for(60s), std::future_status::ready);
    return future.get();
  }
  // A full set of valid arguments, which tests then change one at a time. The gamut is display-p3
  // on purpose, to show that the reply stays sRGB.
  nlohmann::json render(const std::string& path, double backing = 1, const char* fit = "SquareFit") {
    return {{"path", path},         {"fit", fit},           {"beam", 4},
            {"screenWidth", 1920},  {"screenHeight", 1080}, {"backingPerCss", backing},
            {"gamut", "display-p3"}};
  }
};

// Reads four bytes, lowest first. The cast to an unsigned byte matters where char is signed: 0xC8
// would otherwise widen with its upper bits set and spoil the bytes above it.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= std::uint32_t{static_cast<std::uint8_t>(bytes[at + i])} << (8 * i);
  return value;
}

// A beam of 4 at backing 1 fits the 8 by 4 picture into 4 by 2, so the reply is 20 + 4 * 2 * 4 =
// 52 bytes. The header holds the drawn width and height, the gamut, then the picture's own width
// and height.
TEST_F(ThumbnailCommands, render_answers_the_header_and_pixels_at_the_fitted_size) {
  Answer a = call("thumbnail_render", render(picture));
  ASSERT_EQ(a.kind, Answer::Kind::Raw) << a.body;
  ASSERT_EQ(a.body.size(), 20u + 4 * 2 * 4);
  EXPECT_EQ(le32(a.body, 0), 4u);
  EXPECT_EQ(le32(a.body, 4), 2u);
  EXPECT_EQ(le32(a.body, 8), 0u) << "sRGB, also when display-p3 was asked";
  EXPECT_EQ(le32(a.body, 12), 8u);
  EXPECT_EQ(le32(a.body, 16), 4u);
  // Red, green, blue, alpha: 10, 200, 30 and an opaque 255.
  EXPECT_EQ(a.body.substr(20, 4), std::string("\x0A\xC8\x1E\xFF", 4));

  // Backing 2 doubles the beam of 4 to 8 pixels, which is the picture's own width.
  a = call("thumbnail_render", render(picture, 2));
  EXPECT_EQ(a.body.size(), 20u + 8 * 4 * 4) << "backing 2 asks for the picture's own size";
  a = call("thumbnail_natural", {{"path", picture}, {"gamut", "srgb"}});
  ASSERT_EQ(a.kind, Answer::Kind::Raw) << a.body;
  EXPECT_EQ(a.body.size(), 20u + 8 * 4 * 4);
  EXPECT_EQ(le32(a.body, 0), 8u);
}

// Drawings through both commands, drawn by the real executable's drawing child.
struct DrawingCommands : ThumbnailCommands {
  // Runs once, before the first test of this suite; the setting belongs to the process and not to
  // one fixture.
  static void SetUpTestSuite() { brisol::draw_drawings_with(VAMU_EXECUTABLE); }

  std::string drawing = folder + "/two colours.svg";
  void SetUp() override {
    // The base goes first because it creates the folder this file is written into.
    ThumbnailCommands::SetUp();
    // Red on the left, blue on the right, 40 by 20.
    std::ofstream(drawing) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)"
                              R"(<rect width="20" height="20" fill="red"/><rect x="20" width="20" height="20" fill="blue"/></svg>)";
  }

  // Rows follow one another without padding. For (2, 5) in a reply 20 wide the offset is 20 + (5 *
  // 20 + 2) * 4 = 428.
  static std::string pixel(const std::string& reply, std::uint32_t x, std::uint32_t y) {
    return reply.substr(20 + (std::size_t{y} * le32(reply, 0) + x) * 4, 4);
  }
};

TEST_F(DrawingCommands, render_fits_a_drawing_as_any_picture_and_answers_its_pixels) {
  auto args = render(drawing);
  args["beam"] = 20;
  Answer a = call("thumbnail_render", args);
  ASSERT_EQ(a.kind, Answer::Kind::Raw) << a.body;
  EXPECT_EQ(le32(a.body, 0), 20u);
  EXPECT_EQ(le32(a.body, 4), 10u);
  EXPECT_EQ(le32(a.body, 8), 0u);
  EXPECT_EQ(le32(a.body, 12), 40u);
  EXPECT_EQ(le32(a.body, 16), 20u);
  ASSERT_EQ(a.body.size(), 20u + 20 * 10 * 4);
  // Columns 2 and 17 lie well away from the seam at column 10, where smoothing could mix the
  // colours. The explicit length 4 is needed because the literals contain zero bytes, at which a
  // plain conversion would stop.
  EXPECT_EQ(pixel(a.body, 2, 5), std::string("\xFF\x00\x00\xFF", 4));
  EXPECT_EQ(pixel(a.body, 17, 5), std::string("\x00\x00\xFF\xFF", 4));
}

TEST_F(DrawingCommands, natural_draws_at_its_size_times_the_scale_and_a_raster_picture_ignores_it) {
  const struct {
    // Null stands for leaving the argument out, which must act as a scale of 1. At 0.01 the size
    // would be 0.4 by 0.2, and the smallest drawing is 1 by 1.
    nlohmann::json scale;
    std::uint32_t width, height;
  } cases[] = {{nullptr, 40, 20}, {1, 40, 20}, {2.5, 100, 50}, {0.01, 1, 1}, {0.5, 20, 10}};
  for (const auto& c : cases) {
    nlohmann::json args = {{"path", drawing}, {"gamut", "srgb"}};
    if (!c.scale.is_null()) args["scale"] = c.scale;
    Answer a = call("thumbnail_natural", args);
    ASSERT_EQ(a.kind, Answer::Kind::Raw) << a.body;
    EXPECT_EQ(le32(a.body, 0), c.width) << c.scale;
    EXPECT_EQ(le32(a.body, 4), c.height) << c.scale;
    EXPECT_EQ(le32(a.body, 12), 40u) << "the header says the natural size";
    EXPECT_EQ(le32(a.body, 16), 20u);
    if (c.width < 4) continue;  // one pixel mixes both halves
    EXPECT_EQ(pixel(a.body, 0, 0), std::string("\xFF\x00\x00\xFF", 4)) << c.scale;
    // Index 2 is the blue byte of the last pixel, which lies in the right half.
    EXPECT_EQ(pixel(a.body, c.width - 1, c.height - 1)[2], '\xFF') << c.scale;
  }
  // Scale 3 would make 24 by 12 if it were applied; the bitmap stays 8 by 4.
  Answer raster = call("thumbnail_natural", {{"path", picture}, {"gamut", "srgb"}, {"scale", 3}});
  ASSERT_EQ(raster.kind, Answer::Kind::Raw) << raster.body;
  EXPECT_EQ(le32(raster.body, 0), 8u);
  EXPECT_EQ(le32(raster.body, 4), 4u);
}

// The table also fixes which failure wins. Missing or mistyped arguments come first, then a blank
// path, then the number's range: a blank path with scale 0 reports the path. The beam failure
// quotes 8 and 4, so that one is raised only once the picture's size is known. A path with spaces
// around it is used as it stands, not trimmed.
TEST_F(ThumbnailCommands, checks_come_before_any_decoding) {
  struct Case {
    std::string name;
    nlohmann::json args;
    std::string failure;
  };
  auto without = [&](const char* key) {
    auto args = render(picture);
    args.erase(key);
    return args;
  };
  // Sets the key whether or not render already gave it a value.
  auto with = [&](const char* key, nlohmann::json value) {
    auto args = render(picture);
    args[key] = value;
    return args;
  };
  const Case cases[] = {
      {"thumbnail_render", without("gamut"), "command thumbnail_render: the argument gamut is missing"},
      {"thumbnail_render", with("beam", -1),
       "command thumbnail_render: the argument beam must be an unsigned 32-bit whole number, not -1"},
      {"thumbnail_render", with("backingPerCss", "2"),
       "command thumbnail_render: the argument backingPerCss must be a number, not \"2\""},
      {"thumbnail_render", with("path", "   "), "thumbnail_render: expected a path"},
      {"thumbnail_render", with("path", "\t\u3000\u00A0\u2003"), "thumbnail_render: expected a path"},
      {"thumbnail_render", with("backingPerCss", 0),
       "thumbnail_render: expected backing pixels per css pixel above zero: 0"},
      {"thumbnail_render", with("backingPerCss", -1.5),
       "thumbnail_render: expected backing pixels per css pixel above zero: -1.5"},
      {"thumbnail_render", with("backingPerCss", -1e-7),
       "thumbnail_render: expected backing pixels per css pixel above zero: -0.0000001"},
      {"thumbnail_render", with("fit", "Nope"), "fit: no fit named Nope"},
      {"thumbnail_render", with("beam", 0), "fit: expected a width, height and beam of at least 1: 8, 4, 0"},
      {"thumbnail_natural", {{"path", ""}, {"gamut", "srgb"}}, "thumbnail_natural: expected a path"},
      {"thumbnail_natural", {{"path", picture}}, "command thumbnail_natural: the argument gamut is missing"},
      {"thumbnail_natural",
       {{"path", " " + picture + " "}, {"gamut", "srgb"}},
       "thumbnail:  " + picture + " : No such file or directory (0x80070002)"},
      {"thumbnail_natural", {{"path", picture}, {"gamut", "srgb"}, {"scale", 0}},
       "thumbnail_natural: expected a scale above zero: 0"},
      {"thumbnail_natural", {{"path", picture}, {"gamut", "srgb"}, {"scale", -2.5}},
       "thumbnail_natural: expected a scale above zero: -2.5"},
      {"thumbnail_natural", {{"path", picture}, {"gamut", "srgb"}, {"scale", "2"}},
       "command thumbnail_natural: the argument scale must be a number, not \"2\""},
      {"thumbnail_natural", {{"path", "   "}, {"gamut", "srgb"}, {"scale", 0}}, "thumbnail_natural: expected a path"},
  };
  for (const Case& c : cases) {
    Answer a = call(c.name, c.args);
    EXPECT_EQ(a.kind, Answer::Kind::Failure) << c.args.dump();
    EXPECT_EQ(a.body, c.failure) << c.args.dump();
  }
}

}  // namespace
}  // namespace desktop
