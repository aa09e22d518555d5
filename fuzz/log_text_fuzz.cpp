// libFuzzer harness over the log's one-line forms. Any bytes, read only
// within their length (an exact-size heap copy shows an over-read):
// - as a name: its line holds no line break of any kind and no control, is
//   UTF-8, and reads back as the very bytes (the forms are JSON's escapes,
//   the quotation mark aside);
// - as the page's lines: as many line feeds as were given, no other break,
//   UTF-8, and the same when taken twice.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "plim/json_read.h"
#include "plim/log_text.h"
#include "plim/utf8.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "log_text_fuzz: %s: %.*s\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

// A break or control the log never writes but as its escape, line feed aside.
bool holds_a_break(std::string_view line) {
  for (std::size_t at = 0; at < line.size(); ++at) {
    const auto byte = static_cast<unsigned char>(line[at]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return true;
    if (byte == 0xC2 && at + 1 < line.size() && static_cast<unsigned char>(line[at + 1]) < 0xA0) return true;
    if (line.substr(at, 3) == "\xE2\x80\xA8" || line.substr(at, 3) == "\xE2\x80\xA9") return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<char[]> copy(new char[size]);
  if (size != 0) std::memcpy(copy.get(), data, size);
  const std::string_view text(copy.get(), size);

  const std::string line = plim::log_text(text);
  if (line.find('\n') != std::string::npos || holds_a_break(line)) fail("a break in a name's line", text);
  if (!plim::is_valid_utf8(line)) fail("a name's line that is not UTF-8", text);
  std::string quoted = "\"";
  for (const char c : line) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
  quoted += '"';
  const auto back = plim::read_json(quoted);
  if (!back || !back->is_string() || back->get<std::string>() != text) fail("does not read back", text);

  std::string lines;
  plim::append_log_lines(lines, text);
  if (holds_a_break(lines)) fail("a break in the page's lines", text);
  if (!plim::is_valid_utf8(lines)) fail("page's lines that are not UTF-8", text);
  const auto feeds = [](std::string_view s) { return std::count(s.begin(), s.end(), '\n'); };
  if (feeds(lines) != feeds(text)) fail("lost or made a line", text);
  std::string again;
  plim::append_log_lines(again, lines);
  if (again != lines) fail("not the same taken twice", text);
  return 0;
}
