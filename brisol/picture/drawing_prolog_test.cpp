/*
 * Feeds short texts to drawing_prolog and compares its two answers, drawing and declares_entities,
 * which vary independently of each other. A table covers single-byte texts, a second test repeats
 * plain and declaring prologs in UTF-16, and a last one checks that picture_format agrees on what
 * is a drawing.
 */
#include "brisol/picture/drawing_prolog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brisol/picture/picture_format.h"

namespace brisol {
namespace {

// Widens each ASCII character to one 16-bit unit: "<" becomes 00 3C in big-endian order and 3C 00
// in little-endian. The optional mark goes through the same lambda, so it takes the same byte
// order as the text.
std::vector<std::uint8_t> utf16(const std::string& ascii, bool big_endian, bool mark) {
  std::vector<std::uint8_t> bytes;
  const auto unit = [&](std::uint16_t u) {
    bytes.push_back(static_cast<std::uint8_t>(big_endian ? u >> 8 : u & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(big_endian ? u & 0xFF : u >> 8));
  };
  if (mark) unit(0xFEFF);
  for (const char c : ascii) unit(static_cast<std::uint8_t>(c));
  return bytes;
}

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

constexpr const char* svg = R"(<svg xmlns="http://www.w3.org/2000/svg"/>)";

// The quoted brackets matter most here: "a[b].dtd" must not count as opening a subset, while the
// real "[" after it must. Likewise an entity declaration inside a comment declares nothing.
TEST(DrawingProlog, tells_drawings_and_their_declarations_by_what_comes_before_the_first_element) {
  const struct {
    std::string text;
    bool drawing;
    bool entities;
  } cases[] = {
      {svg, true, false},
      {"\xEF\xBB\xBF" + std::string(svg), true, false},
      {"  \r\n\t" + std::string(svg), true, false},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made by hand -->" + std::string(svg), true, false},
      {R"(<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">)" +
           std::string(svg),
       true, false},
      {"<svg>", true, false},
      {"<svg\nwidth='1'>", true, false},
      // Declarations: refused before anything reads them.
      {R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "AAAA">]><svg>&a;</svg>)", true, true},
      {R"(<!DOCTYPE svg[]><svg/>)", true, true},
      {R"(<!DOCTYPE svg SYSTEM "a[b].dtd" [<!ENTITY x "y">]><svg/>)", true, true},
      {R"(<!DOCTYPE svg PUBLIC "a[" 'b['><svg/>)", true, false},
      {R"(<!ENTITY a "b"><svg/>)", true, true},
      {"<!-- <!ENTITY a 'b'> -->" + std::string(svg), true, false},
      // Not drawings.
      {"<html><svg/></html>", false, false},
      {"<svgz/>", false, false},
      {"<svg", false, false},  // the name may go on past the bytes held
      {"svg", false, false},
      {"text <svg/>", false, false},
      {"", false, false},
      // Damaged prologs: cut short, or never closed.
      {"<?xml version=\"1.0\"", false, false},
      {"<!-- never closed <svg/>", false, false},
      {R"(<!DOCTYPE svg PUBLIC "never closed)", false, false},
      {"<!DOCTYPE", false, false},
      {"\xEF\xBB", false, false},
  };
  for (const auto& c : cases) {
    // The temporary vector lasts until the call returns, which is enough, as the result holds two
    // flags and no view of the bytes.
    const DrawingProlog prolog = drawing_prolog(bytes_of(c.text));
    EXPECT_EQ(prolog.drawing, c.drawing) << c.text;
    EXPECT_EQ(prolog.declares_entities, c.entities) << c.text;
  }
}

TEST(DrawingProlog, reads_utf16_by_its_mark_or_its_opening_bracket_in_either_order) {
  const std::string plain = std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + svg;
  const std::string declaring = R"(<!DOCTYPE svg [<!ENTITY a "b">]><svg/>)";
  // Without the mark, the order can only be told from the zero byte beside the opening "<".
  for (const bool big : {false, true}) {
    for (const bool mark : {false, true}) {
      EXPECT_TRUE(drawing_prolog(utf16(plain, big, mark)).drawing) << big << mark;
      EXPECT_FALSE(drawing_prolog(utf16(plain, big, mark)).declares_entities) << big << mark;
      EXPECT_TRUE(drawing_prolog(utf16(declaring, big, mark)).declares_entities) << big << mark;
    }
  }
  // A unit cut in half at the end is not read.
  auto cut = utf16("<svg", false, true);
  // Eleven bytes make five units, the mark and "<svg"; the odd space byte is left out, so nothing
  // is seen to end the name.
  cut.push_back(' ');
  EXPECT_FALSE(drawing_prolog(cut).drawing);
  // A character outside ASCII where the name's next one stands ends no name.
  auto other = utf16("<svg", true, false);
  // In big-endian order these bytes are the unit 0x2000, not a space. A reader that looked at the
  // first byte alone would take 0x20 for one and accept the name.
  other.insert(other.end(), {0x20, 0x00});
  EXPECT_FALSE(drawing_prolog(other).drawing);
}

// Only bytes are passed, with no file name, so nothing else can sway the answer.
TEST(DrawingProlog, the_recogniser_tells_a_drawing_by_its_bytes_and_not_by_its_name) {
  EXPECT_EQ(picture_format(bytes_of(svg)), PictureFormat::svg);
  EXPECT_EQ(picture_format(bytes_of("<html/>")), PictureFormat::unknown);
  EXPECT_EQ(picture_format(std::vector<std::uint8_t>{0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3}),
            PictureFormat::unknown)
      << "compressed drawings are not read";
  EXPECT_EQ(picture_format(std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xE0}), PictureFormat::jpeg);
}

}  // namespace
}  // namespace brisol
