#include "brisol/picture/orientation.h"

#include <gtest/gtest.h>

namespace brisol {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put(Bytes& out, std::uint64_t value, int size, bool big) {
  for (int i = 0; i < size; ++i) {
    const int shift = 8 * (big ? size - 1 - i : i);
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// A classic TIFF header and a first directory of (tag, type, count, value) entries.
Bytes tiff(bool big, std::vector<std::array<std::uint32_t, 4>> entries, std::uint32_t directory_at = 8) {
  Bytes out = big ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
  put(out, directory_at, 4, big);
  out.resize(directory_at, 0);
  put(out, entries.size(), 2, big);
  for (auto [tag, type, count, value] : entries) {
    put(out, tag, 2, big);
    put(out, type, 2, big);
    put(out, count, 4, big);
    if (type == 3) {
      put(out, value, 2, big);
      put(out, 0, 2, big);
    } else {
      put(out, value, 4, big);
    }
  }
  put(out, 0, 4, big);
  return out;
}

// A JPEG start, the given segments, then the scan.
Bytes jpeg(std::vector<std::pair<std::uint8_t, Bytes>> segments) {
  Bytes out{0xFF, 0xD8};
  for (auto& [marker, body] : segments) {
    out.push_back(0xFF);
    out.push_back(marker);
    put(out, body.size() + 2, 2, true);
    out.insert(out.end(), body.begin(), body.end());
  }
  out.insert(out.end(), {0xFF, 0xDA, 0, 2, 1, 2, 3});
  return out;
}

Bytes exif(const Bytes& tiff_bytes) {
  Bytes out{'E', 'x', 'i', 'f', 0, 0};
  out.insert(out.end(), tiff_bytes.begin(), tiff_bytes.end());
  return out;
}

int of_jpeg(Bytes bytes) {
  MemoryBytes source(bytes);
  return jpeg_orientation(source);
}
int of_tiff(Bytes bytes) {
  MemoryBytes source(bytes);
  return tiff_orientation(source);
}

TEST(Orientation, only_a_lone_short_from_1_to_8_counts) {
  struct Case {
    const char* what;
    std::array<std::uint32_t, 4> entry;
    int want;
  };
  const Case cases[] = {
      {"6 as a short", {274, 3, 1, 6}, 6},
      {"8 as a short", {274, 3, 1, 8}, 8},
      {"0", {274, 3, 1, 0}, 1},
      {"9", {274, 3, 1, 9}, 1},
      {"6 as a long", {274, 4, 1, 6}, 1},
      {"two shorts", {274, 3, 2, 6}, 1},
      {"another tag", {275, 3, 1, 6}, 1},
  };
  for (const Case& c : cases) {
    for (bool big : {false, true}) {
      EXPECT_EQ(of_tiff(tiff(big, {{256, 4, 1, 32}, c.entry})), c.want) << c.what << (big ? " MM" : " II");
      EXPECT_EQ(of_jpeg(jpeg({{0xE1, exif(tiff(big, {c.entry}))}})), c.want) << c.what << " in a JPEG";
    }
  }
}

TEST(Orientation, the_first_exif_segment_before_the_scan_is_read) {
  const Bytes six = exif(tiff(false, {{274, 3, 1, 6}}));
  const Bytes three = exif(tiff(false, {{274, 3, 1, 3}}));
  const Bytes xmp = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's'};
  EXPECT_EQ(of_jpeg(jpeg({{0xE0, {'J', 'F', 'I', 'F', 0}}, {0xE1, xmp}, {0xE1, six}})), 6);
  EXPECT_EQ(of_jpeg(jpeg({{0xE1, three}, {0xE1, six}})), 3);
  Bytes after_scan = jpeg({});
  after_scan.insert(after_scan.end(), {0xFF, 0xE1, 0, static_cast<std::uint8_t>(six.size() + 2)});
  after_scan.insert(after_scan.end(), six.begin(), six.end());
  EXPECT_EQ(of_jpeg(after_scan), 1) << "past the scan";
  Bytes filled = jpeg({{0xE1, six}});
  filled.insert(filled.begin() + 2, {0xFF, 0xFF});  // fill bytes before the marker
  EXPECT_EQ(of_jpeg(filled), 6);
}

TEST(Orientation, damaged_structures_answer_upright) {
  const Bytes good = jpeg({{0xE1, exif(tiff(false, {{274, 3, 1, 6}}))}});
  for (std::size_t cut = 0; cut < good.size() - 7; ++cut) {
    const int got = of_jpeg(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_TRUE(got == 1 || got == 6) << cut;
  }
  Bytes far = tiff(false, {{274, 3, 1, 6}});
  far[7] = 0xFF;
  EXPECT_EQ(of_tiff(far), 1) << "a directory past the end";
  Bytes wide_count = tiff(false, {{274, 3, 1, 6}});
  wide_count[8] = 0xFF;
  wide_count[9] = 0xFF;
  EXPECT_EQ(of_tiff(wide_count), 1) << "more entries than the file holds";
  EXPECT_EQ(of_jpeg({0xFF, 0xD8, 0xFF, 0xE1, 0, 1}), 1) << "a segment length below 2";
  EXPECT_EQ(of_jpeg({0x89, 'P', 'N', 'G'}), 1);
  EXPECT_EQ(of_tiff({'I', 'I', 42}), 1);
}

TEST(Orientation, bigtiff_directories_are_read_too) {
  Bytes big{'I', 'I', 43, 0, 8, 0, 0, 0};
  put(big, 16, 8, false);
  put(big, 1, 8, false);
  put(big, 274, 2, false);
  put(big, 3, 2, false);
  put(big, 1, 8, false);
  put(big, 5, 2, false);
  put(big, 0, 6, false);
  put(big, 0, 8, false);
  EXPECT_EQ(of_tiff(big), 5);
}

}  // namespace
}  // namespace brisol
