// libFuzzer harness over the inventory's line readers: any bytes, read only
// within their length (an exact-size heap copy shows an over-read), and a
// record that reads comes back unchanged from its own line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tarvo/inventory/records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<char[]> copy(new char[size]);
  if (size != 0) std::memcpy(copy.get(), data, size);
  const std::string_view text(copy.get(), size);
  namespace inv = tarvo::inventory;
  if (const auto request = inv::request_from_text(text)) {
    const auto again = inv::request_from_text(inv::request_json(*request));
    if (!again || *again != *request) {
      std::fprintf(stderr, "inventory records fuzz: a request did not come back: %s\n", inv::request_json(*request).c_str());
      std::abort();
    }
  }
  if (const auto progress = inv::progress_from_text(text)) {
    const auto again = inv::progress_from_text(inv::progress_json(*progress));
    if (!again || *again != *progress) {
      std::fprintf(stderr, "inventory records fuzz: a progress did not come back: %s\n", inv::progress_json(*progress).c_str());
      std::abort();
    }
  }
  (void)inv::options_from_text(text);
  return 0;
}
