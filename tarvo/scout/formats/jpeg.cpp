// JPEG pictures: the marker walk to the frame header, and the Exif block of
// an APP1 segment on the way.
#include "tarvo/scout/formats/readers.h"
#include "tarvo/scout/formats/tiff_structure.h"

using namespace std::string_view_literals;

namespace tarvo::scout {
namespace {

constexpr std::uint32_t most_markers = 256;

// The frame headers: C0 to CF but C4 (Huffman tables), C8 (reserved) and CC
// (arithmetic conditioning).
bool is_frame_header(std::uint8_t code) {
  return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// A picture's data begins: restarts, start and end of picture, start of scan,
// and the temporary marker 01.
bool begins_data(std::uint8_t code) { return code == 0x01 || (code >= 0xD0 && code <= 0xDA); }

}  // namespace

Outcome parse_jpeg(Slices& s, Tip& tip) {
  tip.format = "jpeg";
  tip.kind = "image";
  std::uint64_t p = 2;
  for (std::uint32_t markers = 0;; ++markers) {
    if (markers == most_markers)
      return Outcome::limit("more segments before the frame header than any picture has");
    const auto lead = read_u8(s, p);
    if (!lead) return lead.error();
    if (*lead != 0xFF) return Outcome::malformed("no marker where the format puts one");

    // Fill bytes FF may stand before the code; each is read on its own.
    std::uint64_t m = p;
    std::uint8_t code = 0xFF;
    while (code == 0xFF) {
      const auto next = offset_sum(m, 1);
      if (!next) return Outcome::overflow();
      m = *next;
      const auto byte = read_u8(s, m);
      if (!byte) return byte.error();
      code = *byte;
    }

    if (is_frame_header(code)) {
      const auto height_at = offset_sum(m, 4), width_at = offset_sum(m, 6);
      if (!height_at || !width_at) return Outcome::overflow();
      const auto height = read_u16be(s, *height_at);
      if (!height) return height.error();
      const auto width = read_u16be(s, *width_at);
      if (!width) return width.error();
      if (*height == 0) return Outcome::limit("a height the file defines after its first scan");
      if (*width == 0) return Outcome::malformed("a zero width");
      tip.raster = {*width, *height};
      return Outcome::parsed();
    }
    if (begins_data(code)) return Outcome::malformed("no frame header before the picture's data");

    const auto length_at = offset_sum(m, 1);
    if (!length_at) return Outcome::overflow();
    const auto length = read_u16be(s, *length_at);
    if (!length) return length.error();
    if (*length < 2) return Outcome::malformed("a segment shorter than its own length field");
    const auto segment_end = offset_sum(*length_at, *length);
    if (!segment_end) return Outcome::overflow();

    if (code == 0xE1) {
      const auto data = offset_sum(m, 3), base = offset_sum(m, 9);
      if (!data || !base) return Outcome::overflow();
      if (matches_at(s, *data, "Exif\0\0"sv)) {
        TiffFacts facts = make_tiff_facts();
        const Outcome exif = parse_tiff(s, *base, *segment_end, facts);
        tip.orientation = facts.orientation;
        tip.dates = facts.dates;
        tip.place = facts.place;
        if (exif.kind == OutcomeKind::NotInSlices) return exif;
      }
    }
    p = *segment_end;
  }
}

}  // namespace tarvo::scout
