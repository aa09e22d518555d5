// libFuzzer harness over the recogniser: any tip, any second window at any
// offset, any stated size. The tip and the window are copied into heap blocks
// of exactly their length so that the address sanitizer sees a read past
// either. Checks, beyond the sanitizers: no allocation inside a parse, the
// depth never past the tip, the counts summing to the tip's length, never
// both text and binary, the wanted-window rules, the same Tip for the same
// input, and the two JSON forms agreeing.
#include <fuzzer/FuzzedDataProvider.h>
#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <nlohmann/json.hpp>

#include "tarvo/scout/recogniser.h"
#include "tarvo/scout/tip_json.h"

namespace {

std::atomic<bool> parsing{false};
std::atomic<long> allocations_while_parsing{0};

void on_malloc(const volatile void*, std::size_t) {
  if (parsing.load(std::memory_order_relaxed)) allocations_while_parsing.fetch_add(1);
}
void on_free(const volatile void*) {}

[[noreturn]] void fail(const char* what, const std::string& tip) {
  std::fprintf(stderr, "scout fuzz: %s\n%s\n", what, tip.c_str());
  std::abort();
}

struct HeapCopy {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t length = 0;
  explicit HeapCopy(const std::vector<std::uint8_t>& from) : bytes(new std::uint8_t[from.size()]), length(from.size()) {
    if (length != 0) std::memcpy(bytes.get(), from.data(), length);
  }
  tarvo::scout::Bytes span() const { return {bytes.get(), length}; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvo::scout;
  FuzzedDataProvider in(data, size);
  const std::uint8_t shape = in.ConsumeIntegral<std::uint8_t>();
  const std::uint64_t size_word = in.ConsumeIntegral<std::uint64_t>();
  const std::uint64_t offset_word = in.ConsumeIntegral<std::uint64_t>();
  const bool with_window = shape & 1;
  const std::size_t window_length =
      with_window ? in.ConsumeIntegralInRange<std::size_t>(0, std::min<std::size_t>(window_size, in.remaining_bytes()))
                  : 0;
  const HeapCopy window(in.ConsumeBytes<std::uint8_t>(window_length));
  const HeapCopy tip(in.ConsumeBytes<std::uint8_t>(std::min<std::size_t>(window_size, in.remaining_bytes())));

  // Stated sizes near the tip's length find the edges; a raw word finds the rest.
  std::uint64_t stated = size_word;
  switch ((shape >> 1) & 3) {
    case 0: stated = tip.length; break;
    case 1: stated = tip.length + (size_word & 0xFFFFF); break;
    case 2: stated = size_word % (tip.length + 1); break;
    default: break;
  }
  std::uint64_t window_offset = offset_word;
  if ((shape >> 3) & 1) window_offset = offset_word % (tip.length + 70000);
  std::optional<Window> second;
  if (with_window) second = Window{window_offset, window.span()};

  allocations_while_parsing = 0;
  parsing = true;
  const Scouted first = scout_slices(tip.span(), second, stated);
  parsing = false;
  const Scouted again = scout_slices(tip.span(), second, stated);

  const Tip& t = first.tip;
  const std::string text = tip_json_text(t);
  if (allocations_while_parsing != 0) fail("allocated inside a parse", text);
  if (t.reading.depth > tip.length) fail("depth past the tip", text);
  const Counts& c = t.reading.counts;
  if (std::uint64_t{c.nul} + c.control + c.printable + c.high != tip.length) fail("counts do not sum", text);
  if (t.text && t.binary) fail("both text and binary", text);
  if (t.reading.reads != (with_window ? 2u : 1u)) fail("reads", text);
  if (first.wanted_offset && (with_window || *first.wanted_offset >= stated)) fail("wanted offset", text);
  if (t.orientation < 1 || t.orientation > 8) fail("orientation", text);
  if (tip.length == 0 && (t.reading.details != "empty" || !t.format.empty())) fail("empty tip", text);
  if (tip_json_text(again.tip) != text || again.wanted_offset != first.wanted_offset) fail("not the same twice", text);
  if (nlohmann::json::parse(text) != tip_to_value(t)) fail("the two JSON forms differ", text);
  return 0;
}
