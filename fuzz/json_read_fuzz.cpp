// libFuzzer harness over the reader of the page's arguments and the byte
// escapes of its writer. Any bytes, read only within their length (an
// exact-size heap copy shows an over-read):
// - as JSON text: never a crash; what nlohmann's reader accepts is accepted
//   with the same value; what is accepted writes and reads back the same;
// - as a name's bytes: written as a JSON string and read back, the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "plim/json_read.h"
#include "plim/json_text.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "json_read_fuzz: %s: %.*s\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<char[]> copy(new char[size]);
  if (size != 0) std::memcpy(copy.get(), data, size);
  const std::string_view text(copy.get(), size);

  const auto ours = plim::read_json(text);
  const nlohmann::json theirs = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  // nlohmann's reader takes a NUL byte for the end of the text; ours refuses it.
  if (!theirs.is_discarded() && text.find('\0') == std::string_view::npos) {
    if (!ours) fail("refused what nlohmann reads", text);
    if (*ours != theirs || ours->dump() != theirs.dump()) fail("read otherwise than nlohmann", text);
  }
  if (ours) {
    const std::string written = plim::json_dump(*ours);
    const auto again = plim::read_json(written);
    if (!again || *again != *ours) fail("does not read back what it wrote", text);
    if (plim::json_dump(*again) != written) fail("writes otherwise the second time", text);
  }

  const std::string bytes(text);
  std::string quoted;
  plim::append_json_string(quoted, bytes);
  const auto name = plim::read_json(quoted);
  if (!name || !name->is_string() || name->get<std::string>() != bytes)
    fail("a name does not come back", text);
  return 0;
}
