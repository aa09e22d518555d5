// libFuzzer harness over the TIFF structure reader on its own: a header
// anywhere in a tip or a window, any limit, any stated size. The tip and the
// window are exact-size heap copies, so the address sanitizer sees a read
// past either. Checks, beyond the sanitizers: no allocation, the facts and
// dates within their ranges, a second window asked for only where the Part's
// rule puts it (20 bytes before the end of the run that holds the header),
// and the same answer twice.
#include <fuzzer/FuzzedDataProvider.h>
#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "tarvo/scout/formats/tiff_structure.h"

namespace {

using namespace tarvo::scout;

std::atomic<bool> parsing{false};
std::atomic<long> allocations_while_parsing{0};

void on_malloc(const volatile void*, std::size_t) {
  if (parsing.load(std::memory_order_relaxed)) allocations_while_parsing.fetch_add(1);
}
void on_free(const volatile void*) {}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "tiff structure fuzz: %s\n", what);
  std::abort();
}

struct HeapCopy {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t length = 0;
  explicit HeapCopy(const std::vector<std::uint8_t>& from)
      : bytes(new std::uint8_t[from.size()]), length(from.size()) {
    if (length != 0) std::memcpy(bytes.get(), from.data(), length);
  }
  Bytes span() const { return {bytes.get(), length}; }
};

constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();

bool sound(const When& w) {
  if (w.stamp == 0) return w.offset == 0 && !w.zoned;
  return std::isfinite(w.stamp) && (w.zoned || w.offset == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::uint8_t shape = in.ConsumeIntegral<std::uint8_t>();
  const std::uint64_t word = in.ConsumeIntegral<std::uint64_t>();
  const std::uint32_t small = in.ConsumeIntegral<std::uint32_t>();
  const bool header_in_window = shape & 1;
  const std::size_t window_length = header_in_window
                                        ? in.ConsumeIntegralInRange<std::size_t>(
                                              0, std::min<std::size_t>(window_size, in.remaining_bytes()))
                                        : 0;
  const HeapCopy window(in.ConsumeBytes<std::uint8_t>(window_length));
  const HeapCopy tip(in.ConsumeBytes<std::uint8_t>(std::min<std::size_t>(window_size, in.remaining_bytes())));

  // The header at the start of the held run it lies in, or a little way in;
  // a window anywhere, up to the very end of the 64-bit range.
  std::uint64_t window_offset = 0;
  std::uint64_t base = small % 16;
  if (header_in_window) {
    window_offset = (shape & 2) ? most - window.length - (small % 64) : tip.length + (word % 200000);
    base = window_offset + std::min<std::uint64_t>(small % 16, most - window_offset);
  }
  std::uint64_t limit = most;
  switch ((shape >> 2) & 3) {
    case 0:
      break;
    case 1:
      limit = base + std::min<std::uint64_t>(most - base, small % 70000);
      break;
    case 2:
      limit = word;
      break;
    default:
      limit = base + std::min<std::uint64_t>(most - base, 12 + small % 512);
      break;
  }
  std::uint64_t stated = tip.length;
  if ((shape >> 4) & 1) stated = std::max<std::uint64_t>(tip.length, word);
  if (header_in_window)
    stated = std::max(stated, window_offset + std::min<std::uint64_t>(most - window_offset, window.length));

  Slices s{tip.span(), window.span(), window_offset, stated, 0};
  TiffFacts facts = make_tiff_facts();
  allocations_while_parsing = 0;
  parsing = true;
  const Outcome outcome = parse_tiff(s, base, limit, facts);
  parsing = false;
  if (allocations_while_parsing != 0) fail("allocated inside a parse");

  Slices again_slices{tip.span(), window.span(), window_offset, stated, 0};
  TiffFacts again = make_tiff_facts();
  if (!(parse_tiff(again_slices, base, limit, again) == outcome)) fail("not the same twice");
  if (again.width != facts.width || again.height != facts.height || again.orientation != facts.orientation ||
      !(again.dates == facts.dates) || again.reduced != facts.reduced || again.dng != facts.dng) {
    fail("not the same facts twice");
  }

  if (s.depth > tip.length) fail("depth past the tip");
  if (facts.orientation < 1 || facts.orientation > 8) fail("orientation");
  if (outcome.kind == OutcomeKind::SignatureOnly) fail("signature only");
  if (outcome.kind != OutcomeKind::Parsed && outcome.message.empty()) fail("trouble without a message");
  if (outcome.kind == OutcomeKind::NotInSlices) {
    std::uint64_t end = base;
    if (base < tip.length) {
      end = tip.length;
    } else if (base >= window_offset && base - window_offset < window.length) {
      end = window_offset + std::min<std::uint64_t>(most - window_offset, window.length);
    }
    if (outcome.offset != (end < 20 ? 0 : end - 20)) fail("a second window where the rule does not put it");
  } else if (outcome.offset != 0) {
    fail("an offset on an outcome that carries none");
  }
  const Dates& d = facts.dates;
  if (!sound(d.original) || !sound(d.digitized) || !sound(d.modified) || !sound(d.gps))
    fail("a date out of shape");
  if (!(d.created == When{}) || !(d.apple == When{})) fail("a date the structure does not hold");
  if (d.gps.stamp != 0 && (!d.gps.zoned || d.gps.offset != 0)) fail("a GPS date not in UTC");
  const Place& p = facts.place;
  if (p.known &&
      (std::fabs(p.latitude) > 90 || std::fabs(p.longitude) > 180 || (p.latitude == 0 && p.longitude == 0))) {
    fail("a place off the globe");
  }
  if (!p.known && (p.latitude != 0 || p.longitude != 0)) fail("an unknown place with degrees");
  return 0;
}
