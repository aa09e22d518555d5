/*
 * Checks the fits against worked examples, against closed formulas on generated inputs, and
 * against a JSON file of answers shared with the page's twin. The examples and a fixed-seed
 * generator supply the rows for the last two, so a change to either, or to the arithmetic, also
 * changes the text the file must match. Setting VAMU_WRITE_TWINS rewrites the file before it is
 * read back. The remaining tests cover failure texts and the step from a fit to backing pixels.
 */
#include "brisol/picture/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace brisol {
namespace {

struct FitCase {
  const char* fit;
  std::uint32_t width, height, beam, screen_width, screen_height;
  std::uint32_t want_width, want_height;
  double want_scale;
};

// These rows also open the shared file, in this order, so adding, removing or reordering one means
// rewriting it. Screens are 0 where the fit does not look at them.
const FitCase worked_examples[] = {
    {"SquareFit", 4000, 3000, 120, 0, 0, 120, 90, 0.03},
    {"RowFit", 4000, 3000, 120, 0, 0, 160, 120, 0.04},
    {"RowFit", 12000, 100, 120, 0, 0, 600, 5, 0.05},  // the five-beam bound
    {"DiamondFit", 100, 50, 120, 0, 0, 100, 50, 1},   // 1.4 capped: never enlarged
    {"ScaleFit", 6000, 4000, 120, 1920, 1080, 420, 280, 0.07},
    {"ScaleFit", 100, 50, 120, 1920, 1080, 60, 30, 0.6},  // half a beam at least
    {"SquareFit", 10, 5, 5, 0, 0, 5, 3, 0.5},             // 2.5 rounds away from zero
    {"SquareFit", 100, 1, 1, 0, 0, 1, 1, 0.01},           // 0.01 is held at 1, never 0
    {"ColumnFit", 3000, 4000, 120, 0, 0, 120, 160, 0.04},
    {"CircleFit", 3000, 4000, 100, 0, 0, 75, 100, 0.025},  // 125 / 5000
    {"AreaFit", 100, 100, 100, 0, 0, 87, 87, std::sqrt(7500.0) / 100},
    {"AreaFit", 100000, 10, 100, 0, 0, 500, 1, 0.005},
    {"LogFit", 3000, 1000, 100, 1000, 1000, 186, 62, 175 * std::sqrt(4000.0 / 2000) / 4000},
    {"SquareFit", 4294967295u, 1, 4294967295u, 0, 0, 4294967295u, 1, 1},
};

TEST(Fit, the_worked_examples_give_their_sizes_and_scales) {
  for (const FitCase& c : worked_examples) {
    auto got = fit(c.fit, c.width, c.height, c.beam, c.screen_width, c.screen_height);
    ASSERT_TRUE(got) << c.fit << " " << got.error();
    EXPECT_EQ(got->width, c.want_width) << c.fit << " " << c.width << "x" << c.height;
    EXPECT_EQ(got->height, c.want_height) << c.fit << " " << c.width << "x" << c.height;
    // Scales are compared exactly, not within a tolerance. The AreaFit and LogFit expectations are
    // therefore written with the same operations in the same order as the code; an equal formula
    // arranged differently could differ in the last bit.
    EXPECT_EQ(got->scale, c.want_scale) << c.fit << " " << c.width << "x" << c.height;
  }
}

TEST(Fit, failures_come_in_the_order_of_the_checks) {
  struct Case {
    const char* fit;
    std::uint32_t width, height, beam, screen_width, screen_height;
    const char* failure;
  };
  // Several rows are wrong in two ways to pin which check wins: "nofit" with a zero width reports
  // the zero, and ScaleFit with neither beam nor screen reports the beam. The last three show that
  // case, emptiness and a trailing space each make a name unknown.
  const Case cases[] = {
      {"SquareFit", 0, 3000, 120, 0, 0, "fit: expected a width, height and beam of at least 1: 0, 3000, 120"},
      {"SquareFit", 4000, 0, 120, 0, 0, "fit: expected a width, height and beam of at least 1: 4000, 0, 120"},
      {"SquareFit", 4000, 3000, 0, 0, 0,
       "fit: expected a width, height and beam of at least 1: 4000, 3000, 0"},
      {"nofit", 0, 1, 1, 0, 0, "fit: expected a width, height and beam of at least 1: 0, 1, 1"},
      {"ScaleFit", 1, 1, 0, 0, 0, "fit: expected a width, height and beam of at least 1: 1, 1, 0"},
      {"ScaleFit", 40, 30, 120, 0, 1080, "fit: expected the screen's width and height for ScaleFit: 0, 1080"},
      {"LogFit", 40, 30, 120, 1920, 0, "fit: expected the screen's width and height for LogFit: 1920, 0"},
      {"squarefit", 40, 30, 120, 0, 0, "fit: no fit named squarefit"},
      {"", 40, 30, 120, 1920, 1080, "fit: no fit named "},
      {"SquareFit ", 40, 30, 120, 0, 0, "fit: no fit named SquareFit "},
  };
  for (const Case& c : cases) {
    auto got = fit(c.fit, c.width, c.height, c.beam, c.screen_width, c.screen_height);
    ASSERT_FALSE(got) << c.fit;
    EXPECT_EQ(got.error(), c.failure);
  }
}

// Without a screen the two screen fits must fail; the other names must give the same width and
// scale with a screen as without one.
TEST(Fit, only_scale_and_log_fits_look_at_the_screen) {
  for (std::string_view name : fit_names) {
    auto blind = fit(name, 800, 600, 120, 0, 0);
    if (name == "ScaleFit" || name == "LogFit") {
      EXPECT_FALSE(blind) << name;
      continue;
    }
    auto seeing = fit(name, 800, 600, 120, 1920, 1080);
    ASSERT_TRUE(blind && seeing) << name;
    EXPECT_EQ(blind->width, seeing->width) << name;
    EXPECT_EQ(blind->scale, seeing->scale) << name;
  }
}

// The Part's closed forms, as an oracle that does not share the code's steps.
double closed_form(std::string_view name, double w, double h, double b, double s) {
  const double longer = std::max(w, h);
  double scale = 0;
  if (name == "RowFit") scale = std::min(b / h, 5 * b / longer);
  if (name == "ColumnFit") scale = std::min(b / w, 5 * b / longer);
  if (name == "SquareFit") scale = b / longer;
  // The constants are measures of the 4:3 box at beam 1: its diagonal is sqrt(1 + 0.75 * 0.75) =
  // 1.25, its sides add up to 1.75, and its area is 0.75.
  if (name == "CircleFit") scale = 1.25 * b / std::sqrt(w * w + h * h);
  if (name == "DiamondFit") scale = 1.75 * b / (w + h);
  if (name == "AreaFit") scale = std::min(std::sqrt(0.75) * b / std::sqrt(w * h), 5 * b / longer);
  if (name == "ScaleFit") scale = std::max(1.75 * b / s, 0.5 * b / longer);
  // The code's r * sqrt(p / s) / p reduces to r / sqrt(p * s), with p = w + h and r = 1.75 * b.
  if (name == "LogFit") scale = 1.75 * b / std::sqrt((w + h) * s);
  return std::min(scale, 1.0);
}

// splitmix64: the same cases on every machine.
struct Cases {
  // Another seed gives other rows, and the shared file then has to be rewritten. The sums and
  // products of next() wrap around in 64 bits, which is defined for unsigned numbers.
  std::uint64_t state = 0x5eed0f17ULL;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
  // Spread over the orders of magnitude, 1 .. about `top`.
  std::uint32_t side(double top) {
    // The top 53 bits divided by 2^53 give an exact double from 0 up to but not including 1. As an
    // exponent it makes small and large sides about equally common: 0.5 with a top of 60000 gives
    // 244.
    const double unit = static_cast<double>(next() >> 11) / 9007199254740992.0;
    return static_cast<std::uint32_t>(std::max(1.0, std::floor(std::pow(top, unit))));
  }
};

// The rows depend on the order of the draws: one draw added, dropped or moved in the loop shifts
// the rows after it. Each draw that matters to the order stands in its own statement or branch.
nlohmann::ordered_json generated_cases() {
  Cases random;
  nlohmann::ordered_json cases = nlohmann::ordered_json::array();
  auto add = [&](std::string_view name, std::uint32_t width, std::uint32_t height, std::uint32_t beam,
                 std::uint32_t sw, std::uint32_t sh) {
    auto got = fit(name, width, height, beam, sw, sh);
    // A refused input is left out, so the rows hold answers only.
    if (!got) return;
    // The ordered JSON type keeps the keys in the order written here, which the comparison of
    // whole texts relies on.
    cases.push_back({{"fit", name},
                     {"width", width},
                     {"height", height},
                     {"beam", beam},
                     {"screenWidth", sw},
                     {"screenHeight", sh},
                     {"answer", {{"width", got->width}, {"height", got->height}, {"scale", got->scale}}}});
  };
  for (const FitCase& c : worked_examples) {
    add(c.fit, c.width, c.height, c.beam, c.screen_width, c.screen_height);
  }
  const std::uint32_t screens[][2] = {{1920, 1080}, {2560, 1440}, {1366, 768}, {3840, 2160}, {800, 600}};
  for (int i = 0; i < 400; ++i) {
    const std::string_view name = fit_names[random.below(8)];
    std::uint32_t width = random.side(60000);
    // About a quarter of the rows are square, and those use up one draw fewer.
    std::uint32_t height = random.below(4) == 0 ? width : random.side(60000);
    // Rows 0, 97, 194, 291 and 388 get the largest 32-bit width. This comes after the height is
    // chosen, so a square row keeps its earlier height and turns into an extreme strip.
    if (i % 97 == 0) width = 4294967295u;
    const std::uint32_t beam = random.side(1500);
    std::uint32_t sw = 0, sh = 0;
    if (random.below(3) != 0) {
      const auto* screen = screens[random.below(5)];
      sw = screen[0];
      sh = screen[1];
    } else {
      // Two statements fix which draw becomes the width; as arguments of one call their order
      // would be unspecified.
      sw = random.side(8000);
      sh = random.side(8000);
    }
    add(name, width, height, beam, sw, sh);
  }
  return cases;
}

// The macro must be a string literal, since it is joined to the path at compile time.
const char* twin_path = VAMU_SOURCE_DIR "/plim/twins/fit_cases.json";

std::string twin_text() {
  nlohmann::ordered_json file;
  file["about"] =
      "Fits of valid inputs and the core's answers, which the page's twin must give bit for bit. "
      "Written by brisol/picture/fit_test.cpp (VAMU_WRITE_TWINS=1 rewrites it).";
  file["cases"] = generated_cases();
  return file.dump(1) + "\n";
}

TEST(Fit, random_cases_agree_with_the_closed_forms) {
  for (const auto& row : generated_cases()) {
    const auto name = row["fit"].get<std::string>();
    const double w = row["width"], h = row["height"], b = row["beam"];
    const double s = row["screenWidth"].get<double>() + row["screenHeight"].get<double>();
    const double scale = row["answer"]["scale"];
    // The tolerance is relative to the scale, because the closed forms round at other steps than
    // the code does.
    EXPECT_NEAR(scale, closed_form(name, w, h, b, s), 1e-12 * scale) << row.dump();
    EXPECT_LE(scale, 1.0);
    EXPECT_GE(row["answer"]["width"].get<std::uint32_t>(), 1u);
  }
}

TEST(Fit, the_shared_twin_cases_are_the_cores_answers) {
  const std::string text = twin_text();
  // The unnamed stream closes at the end of this statement, so the read below sees the complete
  // new file.
  if (std::getenv("VAMU_WRITE_TWINS") != nullptr) std::ofstream(twin_path) << text;
  std::ifstream in(twin_path);
  ASSERT_TRUE(in) << twin_path;
  std::stringstream committed;
  committed << in.rdbuf();
  const auto file = nlohmann::json::parse(committed.str());
  // Guards against an empty or cut file, which would pass the loop unnoticed. The generator gives
  // 14 examples and 400 random rows, 414 in all.
  ASSERT_GE(file["cases"].size(), 300u);
  // Inputs and answers come from the file itself, so this also proves that each scale survives
  // being printed as decimal text and parsed again.
  for (const auto& row : file["cases"]) {
    auto got = fit(row["fit"].get<std::string>(), row["width"], row["height"], row["beam"],
                   row["screenWidth"], row["screenHeight"]);
    ASSERT_TRUE(got) << row.dump();
    EXPECT_EQ(got->width, row["answer"]["width"].get<std::uint32_t>()) << row.dump();
    EXPECT_EQ(got->height, row["answer"]["height"].get<std::uint32_t>()) << row.dump();
    EXPECT_EQ(got->scale, row["answer"]["scale"].get<double>()) << row.dump() << " scale does not round-trip";
  }
  // Compared last, so that a wrong answer is first reported with its own row.
  EXPECT_EQ(committed.str(), text) << "the generator and the file differ: rewrite it with VAMU_WRITE_TWINS=1";
}

TEST(RenderSize, the_fit_in_backing_pixels_never_exceeds_the_picture) {
  struct Case {
    PictureSize upright;
    RenderFit request;
    PictureSize want;
  };
  // The backing factor applies to the fitted sides after rounding: 4000 x 3000 at beam 120 fits as
  // 120 x 90, and 1.25 makes that 150 x 112.5. The 1e300 row returns the picture's own size before
  // a conversion to integers could overflow.
  const Case cases[] = {
      {{800, 600}, {"SquareFit", 120, 0, 0, 2}, {240, 180}},
      {{200, 100}, {"SquareFit", 120, 0, 0, 2}, {200, 100}},  // 240 x 120 is not smaller
      {{3000, 4000}, {"SquareFit", 120, 0, 0, 1}, {90, 120}},
      {{4000, 3000}, {"SquareFit", 120, 0, 0, 1.5}, {180, 135}},
      {{4000, 3000}, {"SquareFit", 120, 0, 0, 1.25}, {150, 113}},  // 112.5 rounds up
      {{12000, 100}, {"RowFit", 120, 0, 0, 1}, {600, 5}},
      {{100000, 3}, {"SquareFit", 10, 0, 0, 0.01}, {1, 1}},  // held at 1 after the backing
      {{4000, 3000}, {"SquareFit", 120, 0, 0, 1e300}, {4000, 3000}},
      {{1, 1}, {"SquareFit", 1, 0, 0, 3}, {1, 1}},
  };
  for (const Case& c : cases) {
    auto got = render_size(c.upright, c.request);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, c.want) << c.upright.width << "x" << c.upright.height << " backing "
                            << c.request.backing_per_css;
  }
}

// render_size must hand on the text of fit unchanged, with the sides and the screen it was given.
TEST(RenderSize, a_fit_failure_is_the_choosers_failure) {
  auto got = render_size({0, 10}, {"SquareFit", 120, 0, 0, 1});
  EXPECT_EQ(got.error(), "fit: expected a width, height and beam of at least 1: 0, 10, 120");
  got = render_size({10, 10}, {"LogFit", 120, 0, 5, 1});
  EXPECT_EQ(got.error(), "fit: expected the screen's width and height for LogFit: 0, 5");
  EXPECT_EQ(*natural_size({3000, 4000}), (PictureSize{3000, 4000}));
}

}  // namespace
}  // namespace brisol
