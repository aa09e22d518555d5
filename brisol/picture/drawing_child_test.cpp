// Drawings drawn in the drawing child, through the small test child that
// runs the same role: the pixels and sizes it answers, what it never
// reaches, and each limit, past which a drawing is refused with its reason
// and its child reaped.
#include "brisol/picture/drawing_child.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "brisol/picture/bmp_builder_test.h"
#include "brisol/picture/drawing_render.h"
#include "brisol/picture/picture_test_files.h"

namespace brisol {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 64 GiB, so the check against half the machine's memory (32 GiB) stays out of the way; the one
// test of that check passes a small figure instead.
constexpr std::uint64_t plenty = 64ull << 30;

// Only a view: the string must outlive the draw. A temporary made inside the call to draw() does,
// as it lives to the end of the full expression.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

SizeChooser natural_chooser() {
  return [](PictureSize upright) { return natural_size(upright); };
}

// Ignores the natural size it is offered, so a test can ask for sizes of another scale or shape.
SizeChooser exactly(std::uint32_t width, std::uint32_t height) {
  return [=](PictureSize) { return plim::Result<PictureSize>(PictureSize{width, height}); };
}

// Rows are packed with 4 bytes a pixel: in a picture 8 wide, pixel (6, 2) starts at byte (2 * 8 +
// 6) * 4 = 88. The bytes become ints so that they compare with plain numbers and print as such.
std::array<int, 4> pixel_at(const Picture& picture, std::uint32_t x, std::uint32_t y) {
  const auto p = picture.pixels().subspan((std::size_t{y} * picture.width + x) * 4, 4);
  return {p[0], p[1], p[2], p[3]};
}

// The children of this test process that have ended but were never reaped.
int unreaped_children() {
  int count = 0;
  const std::string parent = std::to_string(::getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream status(entry.path() / "status");
    // These start empty for each entry, so one without a status file, or a process that vanishes
    // during the walk, matches no parent and is not counted.
    std::string line, state, ppid;
    while (std::getline(status, line)) {
      if (line.rfind("State:", 0) == 0) state = line;
      if (line.rfind("PPid:", 0) == 0) ppid = line.substr(5);
    }
    // The kernel puts a tab after "PPid:", which has to go before the comparison. A process that
    // has ended keeps its entry, marked zombie, until its parent waits for it.
    ppid.erase(0, ppid.find_first_not_of(" \t"));
    if (ppid == parent && state.find("zombie") != std::string::npos) ++count;
  }
  return count;
}

// VAMU_SHARED wins when set; otherwise the folder is looked for beside the source tree, so a
// source directory /a/b gives /a/shared/fixtures.
fs::path shared_fixtures() {
  if (const char* shared = std::getenv("VAMU_SHARED")) return fs::path(shared) / "fixtures";
  return fs::path(VAMU_SOURCE_DIR).parent_path() / "shared" / "fixtures";
}

std::string file_text(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = testing::file_bytes(path.string());
  return {bytes.begin(), bytes.end()};
}

// Each 3 bytes form a 24-bit word that is cut into four 6-bit letters. A short last group is
// filled with zero bits and gets count + 1 letters, then "=": the single byte "M" (0x4D) gives the
// word 0x4D0000 and the text "TQ==".
std::string base64_of(const std::string& bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 3; ++i)
      word = (word << 8) | (i < count ? static_cast<std::uint8_t>(bytes[at + i]) : 0u);
    for (std::size_t i = 0; i < 4; ++i) text += i <= count ? alphabet[(word >> (18 - 6 * i)) & 63] : '=';
  }
  return text;
}

// Red on the left half, half-clear blue on the right, 8 by 4.
const std::string two_colours =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="4">)"
    R"(<rect width="4" height="4" fill="#ff0000"/><rect x="4" width="4" height="4" fill="#0000ff" fill-opacity="0.5"/></svg>)";

TEST(DrawingChild, draws_a_drawing_of_known_colours_at_its_natural_size) {
  DrawingChildren children(VAMU_DRAWING_TEST_CHILD);
  auto picture = children.draw("two.svg", bytes_of(two_colours), natural_chooser(), plenty);
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(picture->width, 8u);
  EXPECT_EQ(picture->height, 4u);
  EXPECT_EQ(picture->natural_width, 8u);
  EXPECT_EQ(picture->natural_height, 4u);
  EXPECT_EQ(pixel_at(*picture, 1, 1), (std::array{255, 0, 0, 255}));
  // Pixel 6 lies in the right half, which starts at x = 4. An opacity of 0.5 is 127.5 of 255 and
  // may round either way, hence the tolerance; premultiplied blue would read about 128 here.
  const auto blue = pixel_at(*picture, 6, 2);
  EXPECT_EQ(blue[0], 0);
  EXPECT_EQ(blue[1], 0);
  EXPECT_NEAR(blue[2], 255, 1) << "straight, not premultiplied";
  EXPECT_NEAR(blue[3], 128, 1);
}

TEST(DrawingChild, draws_at_the_size_asked_above_or_below_its_own_and_keeps_its_natural_size) {
  DrawingChildren children(VAMU_DRAWING_TEST_CHILD);
  // Both sizes keep the 2 to 1 shape, ten times the natural size and a quarter of it, so the first
  // pixel stays in the red half and the last in the blue. At 2 by 1 each half is exactly one
  // pixel.
  for (const auto& [width, height] : {std::pair{80u, 40u}, std::pair{2u, 1u}}) {
    auto picture = children.draw("two.svg", bytes_of(two_colours), exactly(width, height), plenty);
    ASSERT_TRUE(picture) << picture.error();
    EXPECT_EQ(picture->width, width);
    EXPECT_EQ(picture->natural_width, 8u);
    EXPECT_EQ(picture->natural_height, 4u);
    EXPECT_EQ(pixel_at(*picture, 0, 0)[0], 255) << width;
    EXPECT_EQ(pixel_at(*picture, width - 1, height - 1)[2], 255) << width;
  }
  EXPECT_EQ(children.started(), 1u) << "a child that drew well draws the next drawing";
}

// What the kernel says of this test process's live children.
std::vector<std::string> children_status() {
  std::vector<std::string> found;
  const std::string parent = std::to_string(::getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string status = file_text(entry.path() / "status");
    // The tab before and the newline after the number make the match exact, so parent 12 is not
    // found in a line naming 123.
    if (status.find("\nPPid:\t" + parent + "\n") != std::string::npos &&
        status.find("zombie") == std::string::npos)
      found.push_back(status);
  }
  return found;
}

TEST(DrawingChild, the_child_that_waits_for_the_next_drawing_is_fenced_in) {
  DrawingChildren children(VAMU_DRAWING_TEST_CHILD);
  ASSERT_TRUE(children.draw("two.svg", bytes_of(two_colours), natural_chooser(), plenty));
  ASSERT_EQ(children.kept(), 1u);
  const auto statuses = children_status();  // this one's, and any other test's kept children
  // Without this an empty list would let the loop below pass having checked nothing.
  ASSERT_GE(statuses.size(), 1u);
  for (const std::string& status : statuses) {
    // The child is examined while it waits, after it has drawn. NoNewPrivs 1 means that starting a
    // program can grant it no privileges, Seccomp 2 that a system call filter is in force, and an
    // all-zero CapEff that it holds no effective capabilities.
    EXPECT_NE(status.find("NoNewPrivs:\t1"), std::string::npos) << status;
    EXPECT_NE(status.find("Seccomp:\t2"), std::string::npos) << status;
    EXPECT_NE(status.find("CapEff:\t0000000000000000"), std::string::npos) << status;
  }
}

TEST(DrawingChild, text_is_drawn_with_the_fonts_the_fence_lets_it_read) {
  if (!fs::exists("/usr/share/fonts")) GTEST_SKIP() << "needs the system's fonts";
  const std::string card =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="60">)"
      R"(<text x="4" y="44" font-family="sans-serif" font-size="40" fill="black">Drawn</text></svg>)";
  DrawingChildren children(VAMU_DRAWING_TEST_CHILD);
  auto picture = children.draw("card.svg", bytes_of(card), natural_chooser(), plenty);
  ASSERT_TRUE(picture) << picture.error();
  // The card has no background, so only the letters raise alpha, which is every fourth byte from
  // offset 3. The bar of 500 is low against the 12000 pixels of the card, as the letter shapes
  // depend on the installed font.
  std::size_t inked = 0;
  for (std::size_t at = 3; at < picture->pixels().size(); at += 4)
    inked += picture->pixels()[at] > 128 ? 1u : 0u;
  EXPECT_GT(inked, 500u) << "the letters are there";
}

TEST(DrawingChild, natural_sizes_come_from_the_size_else_the_view_box_else_the_web_default) {
  DrawingChildren children(VAMU_DRAWING_TEST_CHILD);
  // The cases cover rounding to the nearest pixel (24.5 to 25, 10.4 to 10), units at 96 pixels an
  // inch (25.4 mm is one inch), and percentages, which say nothing of a size and so leave it to
  // the view box.
  const struct {
    const char* attributes;
    PictureSize natural;
  } cases[] = {
      {R"(width="120" height="30")", {120, 30}},
      {R"(width="24.5px" height="10.4")", {25, 10}},
      {R"(width="1in" height="25.4mm")", {96, 96}},
      {R"(viewBox="0 0 640 480")", {640, 480}},
      {R"(width="100%" height="100%" viewBox="0 0 30 60")", {30, 60}},
      {"", sizeless_drawing},
  };
  for (const auto& c : cases) {
    const std::string drawing = std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" )") + c.attributes +
                                R"(><rect width="5" height="5"/></svg>)";
    // Drawn at 2 by 2 whatever the case, because only the reported natural size is compared; it
    // must come from the drawing and not from the size asked for.
    auto picture = children.draw("sized.svg", bytes_of(drawing), exactly(2, 2), plenty);
    ASSERT_TRUE(picture) << c.attributes << ": " << picture.error();
    EXPECT_EQ((PictureSize{picture->natural_width, picture->natural_height}), c.natural) << c.attributes;
  }
}

TEST(DrawingChild, a_drawing_that_draws_nothing_is_a_clear_picture) {
  DrawingChildren children(VAMU_DRAWING_TEST_CHILD);
  const std::string blank = R"(<svg xmlns="http://www.w3.org/2000/svg" width="6" height="3"/>)";
  auto picture = children.draw("blank.svg", bytes_of(blank), natural_chooser(), plenty);
  ASSERT_TRUE(picture) << picture.error();
  // ASSERT stops at the first byte that is not clear, rather than reporting up to 6 * 3 * 4 = 72
  // of them.
  for (const std::uint8_t byte : picture->pixels()) ASSERT_EQ(byte, 0);
}

TEST(DrawingChild, pictures_held_in_the_drawing_are_drawn_and_files_it_names_are_not_read) {
  // A 1 x 1 PNG of pure green, as a data: address, beside a file of red that the drawing names.
  const std::string green_png =
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGNg+M8AAAICAQB7CYF4AAAAAElFTkSuQmCC";
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const fs::path folder = fs::temp_directory_path() / ("vamu-drawing-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string red_file = (folder / "red.svg").string();
  // The stream is a temporary, closed at the end of this statement, so the red file is complete on
  // disk before the drawing that names it is drawn.
  std::ofstream(red_file)
      << R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4" fill="red"/></svg>)";
  const std::string drawing =
      R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="4" height="2">)"
      R"(<image width="2" height="2" xlink:href="data:image/png;base64,)" +
      green_png +
      R"("/>)"
      R"(<image x="2" width="2" height="2" xlink:href="file://)" +
      red_file + R"("/></svg>)";
  DrawingChildren children(VAMU_DRAWING_TEST_CHILD);
  auto picture = children.draw((folder / "names.svg").string(), bytes_of(drawing), natural_chooser(), plenty);
  // Removed before the first assertion, since a failing ASSERT returns at once and would leave the
  // folder behind.
  fs::remove_all(folder);
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(pixel_at(*picture, 0, 0), (std::array{0, 255, 0, 255}));
  // Pixel (3, 1) lies under the second image, which covers x from 2 to 4. Had the file been read
  // it would be opaque red; clear means that nothing was drawn there.
  EXPECT_EQ(pixel_at(*picture, 3, 1), (std::array{0, 0, 0, 0})) << "the named file is never read";
}

TEST(DrawingChild, a_bitmap_held_in_the_drawing_is_drawn_by_a_loader_opened_inside_the_fence) {
  // 4 x 4, 24 bits, every pixel (200, 10, 30): the library decodes it with a
  // loader module it opens only when it meets one.
  testing::BmpRecipe recipe;
  recipe.width = 4;
  recipe.height = 4;
  // A bitmap stores blue first, so {30, 10, 200} is the colour (200, 10, 30). All three values
  // differ, so swapped channels would show. A row is 4 * 3 = 12 bytes, a multiple of 4, and needs
  // no padding.
  for (int i = 0; i < 16; ++i) recipe.pixels.insert(recipe.pixels.end(), {30, 10, 200});
  const auto bitmap = testing::bmp_file(recipe);
  const std::string drawing =
      R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="4" height="4">)"
      R"(<image width="4" height="4" xlink:href="data:image/bmp;base64,)" +
      base64_of(std::string(bitmap.begin(), bitmap.end())) + R"("/></svg>)";
  DrawingChildren children(VAMU_DRAWING_TEST_CHILD);
  auto picture = children.draw("bitmap.svg", bytes_of(drawing), natural_chooser(), plenty);
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(pixel_at(*picture, 2, 2), (std::array{200, 10, 30, 255}));
}

TEST(DrawingChild, a_drawing_the_library_cannot_read_is_refused_with_its_words_and_its_child_ended) {
  DrawingChildren children(VAMU_DRAWING_TEST_CHILD);
  // The text breaks off inside the rect tag, so it is not well-formed XML. Only the prefix and the
  // code are compared, which leaves the library free to word the rest.
  auto picture = children.draw("/p/broken.svg", bytes_of("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect"),
                               natural_chooser(), plenty);
  ASSERT_FALSE(picture);
  EXPECT_EQ(picture.error().rfind("thumbnail: /p/broken.svg: ", 0), 0u) << picture.error();
  EXPECT_NE(picture.error().find("(0x88982F60)"), std::string::npos) << picture.error();
  ASSERT_TRUE(children.draw("two.svg", bytes_of(two_colours), natural_chooser(), plenty));
  // The child's own loop goes on after a refusal, so a count of 2 shows that it was the parent's
  // side that gave the child up.
  EXPECT_EQ(children.started(), 2u) << "after a failure the next drawing has a new child";
}

// Twenty layers of ten octaves of noise over 2000 x 2000 pixels: close to a
// minute of work, far past any limit below.
std::string endless_noise() {
  // Every layer has a filter and a seed of its own, so no result can stand in for another. The
  // work is at least 20 layers * 4000000 pixels * 10 octaves, or 800 million steps of noise.
  std::string layers;
  for (int i = 0; i < 20; ++i) {
    layers += "<filter id=\"f" + std::to_string(i) + "\"><feTurbulence baseFrequency=\"0.0" + std::to_string(i % 9 + 1) +
              "\" numOctaves=\"10\" seed=\"" + std::to_string(i) + "\"/></filter><rect width=\"2000\" height=\"2000\" filter=\"url(#f" +
              std::to_string(i) + ")\"/>";
  }
  return R"(<svg xmlns="http://www.w3.org/2000/svg" width="2000" height="2000">)" + layers + "</svg>";
}

// A hundred and twenty filter results kept at once over 3000 x 3000 pixels: gigabytes.
std::string many_filter_results() {
  // Each offset result is named and then merged at the end, so each is still needed when the last
  // is made: 120 results of 3000 * 3000 * 4 bytes come to 4.32 GB. The last raw string uses the
  // delimiter x because its text contains a bracket followed by a quote, which would end a plain
  // one.
  std::string prims, merge = "<feMerge>";
  for (int i = 0; i < 120; ++i) {
    prims += "<feOffset in=\"SourceGraphic\" dx=\"" + std::to_string(i % 7) + "\" dy=\"1\" result=\"r" +
             std::to_string(i) + "\"/>";
    merge += "<feMergeNode in=\"r" + std::to_string(i) + "\"/>";
  }
  return R"(<svg xmlns="http://www.w3.org/2000/svg" width="3000" height="3000"><filter id="f" x="0" y="0" width="1" height="1">)" +
         prims + merge +
         R"x(</feMerge></filter><rect width="3000" height="3000" fill="red" filter="url(#f)"/></svg>)x";
}

TEST(DrawingChild, each_limit_refuses_with_its_reason_and_reaps_its_child) {
  // Each time case lowers one limit and sets the other to 120 seconds, so that only the one under
  // test can be reached first. The differing figures, 1 and 2 seconds, then show in the reason
  // which limit it was.
  DrawingLimits processor;
  processor.processor_seconds = 1;
  processor.wall_seconds = 120;
  DrawingLimits wall;
  wall.processor_seconds = 120;
  wall.wall_seconds = 2;
  DrawingLimits memory;
  memory.memory_bytes = 256ull << 20;
  const struct {
    const char* name;
    DrawingLimits limits;
    std::string drawing;
    std::string reason;
  } cases[] = {
      {"processor time", processor, endless_noise(), took_too_long(1)},
      {"wall-clock time", wall, endless_noise(), took_too_long(2)},
      {"memory", memory, many_filter_results(), needed_too_much(memory)},
  };
  for (const auto& c : cases) {
    // A new set for each case, as the limits are fixed when the set is made and handed to a child
    // when it starts.
    DrawingChildren children(VAMU_DRAWING_TEST_CHILD, c.limits);
    const auto began = Clock::now();
    auto picture = children.draw("/p/heavy.svg", bytes_of(c.drawing), natural_chooser(), plenty);
    ASSERT_FALSE(picture) << c.name;
    EXPECT_EQ(picture.error(), "thumbnail: /p/heavy.svg: " + c.reason) << c.name;
    // A loose bound that catches a draw that hangs, not a measure of speed: the processor case may
    // take up to 150 seconds.
    EXPECT_LT(Clock::now() - began, std::chrono::seconds(c.limits.wall_seconds + 30)) << c.name;
    EXPECT_EQ(children.kept(), 0u) << c.name;
    // Checked before the next draw, so the failed draw must itself have reaped its child by the
    // time it returned.
    EXPECT_EQ(unreaped_children(), 0) << c.name;
    // And the next drawing is drawn by a child of its own.
    EXPECT_TRUE(children.draw("two.svg", bytes_of(two_colours), natural_chooser(), plenty)) << c.name;
  }
}

TEST(DrawingChild, a_drawing_or_pixels_past_the_limits_are_refused_before_the_child_draws) {
  DrawingChildren children(VAMU_DRAWING_TEST_CHILD);
  // The 4194304 spaces alone make the text too large while it stays well-formed, so size is the
  // only ground for refusal. No child is started for it.
  const std::string large =
      std::string(R"(<svg xmlns="http://www.w3.org/2000/svg">)") + std::string(4 << 20, ' ') + "</svg>";
  auto too_large = children.draw("/p/large.svg", bytes_of(large), natural_chooser(), plenty);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error(), "thumbnail: /p/large.svg: " + too_large_to_draw(large.size()));
  EXPECT_EQ(children.started(), 0u);

  // 20000 * 20000 * 4 is 1.6 GB: within half of `plenty`, so the machine check passes and the
  // child's own memory limit is what refuses it.
  auto past_child = children.draw("/p/two.svg", bytes_of(two_colours), exactly(20000, 20000), plenty);
  ASSERT_FALSE(past_child);
  EXPECT_EQ(past_child.error(), "thumbnail: /p/two.svg: " + needed_too_much());
  // 800 * 400 * 4 = 1280000 bytes, or 1250 KB, against half of 2048 KB, which is 1024 KB. This
  // text carries the sizes and no path.
  auto past_machine = children.draw("/p/two.svg", bytes_of(two_colours), exactly(800, 400), 2ull << 20);
  ASSERT_FALSE(past_machine);
  EXPECT_EQ(
      past_machine.error(),
      "thumbnail: 800 by 400 pixels would need 1250 KB to decode, more than half of this machine's 2048 KB");
}

TEST(DrawingChild, the_drawings_that_took_windows_away_are_drawn_or_refused_within_the_limits) {
  const fs::path drawings = shared_fixtures() / "drawings";
  if (!fs::exists(drawings)) GTEST_SKIP() << "needs " << drawings;
  std::vector<std::pair<std::string, std::string>> cases;
  for (const char* name :
       {"embeds-os2-bitmap.svg", "use-doubling-30.svg", "huge-text.svg", "heavy-filters-valid.svg"}) {
    cases.emplace_back(name, file_text(drawings / name));
  }
  // The animated PNG that ended the engine, held in a drawing as a data: picture.
  const std::string apng = file_text(shared_fixtures() / "engine-crashers" / "syntax_num_frames_invalid.png");
  const std::string base64 = base64_of(apng);
  cases.emplace_back(
      "embeds-apng.svg",
      R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="64" height="64"><image width="64" height="64" xlink:href="data:image/png;base64,)" +
          base64 + R"("/></svg>)");

  // One set serves all the cases, so a drawing that costs its child must not spoil the ones after
  // it.
  DrawingChildren children(VAMU_DRAWING_TEST_CHILD);
  const DrawingLimits& limits = children.limits();
  for (const auto& [name, drawing] : cases) {
    const auto began = Clock::now();
    // 256 by 256 needs only 262144 bytes of pixels, so a refusal for memory comes from the
    // drawing's own work and not from the size asked for.
    auto picture = children.draw(name, bytes_of(drawing), exactly(256, 256), plenty);
    const auto took = std::chrono::duration<double>(Clock::now() - began).count();
    std::cout << name << ": " << (picture ? "drawn" : picture.error()) << " in " << took << " s\n";
    if (!picture) {
      const std::string& text = picture.error();
      // Being drawn and being refused both pass, but a refusal must give one of the known reasons:
      // either time limit, the memory limit, or the library's own code. Any other failure text
      // fails the test.
      EXPECT_TRUE(text == "thumbnail: " + name + ": " + took_too_long(limits.processor_seconds) ||
                  text == "thumbnail: " + name + ": " + took_too_long(limits.wall_seconds) ||
                  text == "thumbnail: " + name + ": " + needed_too_much(limits) ||
                  text.find("(0x88982F60)") != std::string::npos)
          << text;
    }
    // The 10 seconds beyond the wall-clock limit leave room for starting a child and for ending
    // one.
    EXPECT_LT(took, limits.wall_seconds + 10.0) << name;
  }
  EXPECT_EQ(unreaped_children(), 0);
}

}  // namespace
}  // namespace brisol
