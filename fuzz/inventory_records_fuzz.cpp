// libFuzzer harness over the reader under the inventory's line readers: any
// bytes, read only within their length (an exact-size heap copy shows an
// over-read), as a request (with its options nested) and as a progress line.
// The member tables mirror the records' own; the record types themselves need
// std::expected, which this fuzzing compiler's library does not offer.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tarvo/inventory/record_reader.h"

namespace {

using tarvo::inventory::RecordReader;

struct Fields {
  std::array<bool, 8> flags{};
  std::array<std::uint64_t, 5> counts{};
  std::vector<std::string> texts;
  std::vector<std::string> list;
};

constexpr std::array<RecordReader::Member, 8> options = {{{"sha1", true}, {"sha256", true}, {"blake3", true},
                                                          {"indent", true}, {"video", true}, {"sandbox", true},
                                                          {"crash", false}, {"hang", false}}};

bool options_member(RecordReader& r, std::size_t i, void* into) {
  auto& f = *static_cast<Fields*>(into);
  if (i == 4) return r.texts(f.list);
  return r.boolean(f.flags[i]);
}

constexpr std::array<RecordReader::Member, 3> request = {{{"folder", true}, {"output", true}, {"options", true}}};

bool request_member(RecordReader& r, std::size_t i, void* into) {
  auto& f = *static_cast<Fields*>(into);
  if (i < 2) {
    f.texts.emplace_back();
    return r.text(f.texts.back());
  }
  return r.record("Options", options, 6, options_member, into);
}

constexpr std::array<RecordReader::Member, 7> progress = {{{"folders", true}, {"files", true}, {"bytes", true},
                                                           {"size", true}, {"read", true}, {"path", true},
                                                           {"stopped", true}}};

bool progress_member(RecordReader& r, std::size_t i, void* into) {
  auto& f = *static_cast<Fields*>(into);
  if (i < 5) return r.unsigned64(f.counts[i]);
  if (i == 5) {
    f.texts.emplace_back();
    return r.text(f.texts.back());
  }
  return r.boolean(f.flags[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<char[]> copy(new char[size]);
  if (size != 0) std::memcpy(copy.get(), data, size);
  const std::string_view text(copy.get(), size);
  {
    Fields f;
    RecordReader r(text);
    if (r.record("Request", request, 3, request_member, &f)) (void)r.at_end();
  }
  {
    Fields f;
    RecordReader r(text);
    if (r.record("Progress", progress, 7, progress_member, &f)) (void)r.at_end();
  }
  return 0;
}
