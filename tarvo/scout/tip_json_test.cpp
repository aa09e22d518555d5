/*
 * Pins both JSON forms of a Tip. The reply text is compared byte for byte, which fixes member
 * order, omissions and number spelling; the inventory value is printed and compared with its keys
 * sorted. A last test parses the reply and compares it with the value, so the two sinks cannot
 * drift apart on the Tips tried. Two builders supply the sparse and the well-filled Tip that the
 * tests share.
 */
#include "tarvo/scout/tip_json.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tarvo::scout {
namespace {

Tip empty_file() {
  Tip t;
  t.reading.details = "empty";
  t.reading.reads = 1;
  return t;
}

// Leaves text, the other four dates and the working values at their defaults, so the exact
// comparison also shows that these are not written.
Tip full() {
  Tip t;
  t.format = "jpeg";
  t.kind = "image";
  t.binary = true;
  t.raster = {48, 64};
  t.aspect = {48, 70};
  t.orientation = 6;
  t.seconds = 10;
  t.animated = true;
  t.corrupted = true;
  t.chopped = true;
  t.dates.original = {1709647629000.0, 0, false};
  t.dates.gps = {1709644030000.0, 0, true};
  // The original's wall clock read as UTC, less the 60 minute offset: 1709647629000 - 3600000 =
  // 1709644029000, one second before the gps stamp.
  t.taken = {1709644029000.0, 60, true, "Original", "Borrowed"};
  t.place = {48.8566, -0.0001234, true};
  // The depth is the largest 32-bit unsigned value, which must come out positive and whole.
  t.reading = {true, true, "a zero width", 2, 4294967295u, {1, 2, 3, 4}};
  return t;
}

TEST(TipJson, the_reply_form_writes_members_in_order_and_leaves_out_zeros) {
  struct Case {
    const char* what;
    Tip tip;
    std::string_view text;
  };
  Tip orientation_one;
  orientation_one.format = "jpeg";
  orientation_one.kind = "image";
  orientation_one.raster = {64, 48};
  Tip gps_only;
  // A stamp large enough to be written with an exponent, and a negative offset that needs the
  // signed path.
  gps_only.dates.gps = {1e16, -90, true};
  Tip modified_taken;
  modified_taken.taken = {5000, 0, false, "Modified", ""};
  Tip numbers;
  numbers.seconds = 1.5e-7;
  numbers.place = {0, 0, true};
  Tip not_a_number;
  not_a_number.seconds = std::nan("");
  // Infinity is not 0, so this one field brings in the dates object, where the stamp then reads
  // null.
  not_a_number.dates.created.stamp = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"an empty file", empty_file(), R"({"reading":{"details":"empty","reads":1}})"},
      {"orientation 1 is left out", orientation_one,
       R"({"format":"jpeg","kind":"image","raster":{"width":64,"height":48},"reading":{}})"},
      {"a gps date alone", gps_only,
       R"({"dates":{"gps":{"stamp":1e+16,"offset":-90,"zoned":true}},"reading":{}})"},
      {"a Modified taken with an empty zone writes all five", modified_taken,
       R"({"taken":{"stamp":5000.0,"offset":0,"zoned":false,"from":"Modified","zone":""},"reading":{}})"},
      {"small numbers and a known place at 0, 0", numbers,
       R"({"seconds":1.5e-7,"place":{"latitude":0.0,"longitude":0.0,"known":true},"reading":{}})"},
      {"a NaN is not 0 and is written as null", not_a_number,
       R"({"seconds":null,"dates":{"created":{"stamp":null,"offset":0,"zoned":false}},"reading":{}})"},
      {"every member", full(),
       R"({"format":"jpeg","kind":"image","binary":true,"raster":{"width":48,"height":64},)"
       R"("aspect":{"width":48,"height":70},"orientation":6,"seconds":10.0,"animated":true,"corrupted":true,)"
       R"("chopped":true,"dates":{"original":{"stamp":1709647629000.0,"offset":0,"zoned":false},)"
       R"("gps":{"stamp":1709644030000.0,"offset":0,"zoned":true}},"taken":{"stamp":1709644029000.0,)"
       R"("offset":60,"zoned":true,"from":"Original","zone":"Borrowed"},"place":{"latitude":48.8566,)"
       R"("longitude":-0.0001234,"known":true},"reading":{"parsed":true,"trouble":true,)"
       R"("details":"a zero width","reads":2,"depth":4294967295,"counts":{"nul":1,"control":2,)"
       R"("printable":3,"high":4}}})"},
  };
  for (const Case& c : cases) EXPECT_EQ(tip_json_text(c.tip), c.text) << c.what;
}

TEST(TipJson, the_inventory_form_has_the_same_members_with_keys_sorted) {
  EXPECT_EQ(plim::json_text(tip_to_value(empty_file())), R"({"reading":{"details":"empty","reads":1}})");
  nlohmann::json value = tip_to_value(full());
  // Reading is dropped to keep the expected text to the other members; its sorted form is compared
  // through empty_file above.
  value.erase("reading");
  // In byte order a key comes before a longer one that starts with it, so zone precedes zoned
  // here, while the reply writes zoned first.
  EXPECT_EQ(plim::json_text(value),
            R"({"animated":true,"aspect":{"height":70,"width":48},"binary":true,"chopped":true,"corrupted":true,)"
            R"("dates":{"gps":{"offset":0,"stamp":1709644030000.0,"zoned":true},)"
            R"("original":{"offset":0,"stamp":1709647629000.0,"zoned":false}},"format":"jpeg","kind":"image",)"
            R"("orientation":6,"place":{"known":true,"latitude":48.8566,"longitude":-0.0001234},)"
            R"("raster":{"height":64,"width":48},"seconds":10.0,)"
            R"("taken":{"from":"Original","offset":60,"stamp":1709644029000.0,"zone":"Borrowed","zoned":true}})");
}

TEST(TipJson, both_forms_agree_member_for_member) {
  Tip odd = full();
  // With a NaN both sides must hold null, as a NaN number would not equal even itself.
  odd.seconds = std::nan("");
  for (const Tip& tip : {empty_file(), full(), odd, Tip{}}) {
    // Parsing sorts the keys, so member order plays no part in this comparison; the reply text is
    // printed on failure.
    EXPECT_EQ(nlohmann::json::parse(tip_json_text(tip)), tip_to_value(tip)) << tip_json_text(tip);
  }
}

}  // namespace
}  // namespace tarvo::scout
