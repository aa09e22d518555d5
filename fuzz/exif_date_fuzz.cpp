// libFuzzer harness over the date-time text reader: any bytes, read only
// within their length (an exact-size heap copy shows an over-read), and a
// date that reads is one the calendar has.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tarvo/scout/dates.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<char[]> copy(new char[size]);
  if (size != 0) std::memcpy(copy.get(), data, size);
  const auto stamp = tarvo::scout::parse_exif_date({copy.get(), size});
  if (!stamp) return 0;
  auto two = [&](std::size_t at) { return static_cast<std::uint32_t>((copy[at] - '0') * 10 + (copy[at + 1] - '0')); };
  const auto year = static_cast<std::uint32_t>(two(0) * 100 + two(2));
  const auto again = tarvo::scout::civil_to_ms(year, two(5), two(8), two(11), two(14), two(17));
  if (size < 19 || !again || *again != *stamp || !std::isfinite(*stamp) || std::fmod(*stamp, 1000.0) != 0) {
    std::fprintf(stderr, "exif date fuzz: %.*s\n", static_cast<int>(size), copy.get());
    std::abort();
  }
  return 0;
}
