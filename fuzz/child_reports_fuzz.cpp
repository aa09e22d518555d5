// libFuzzer harness over the parent's reader of the sandboxed child's
// standard error, which a child working on hostile files may fill with
// anything: any bytes, cut into pieces of sizes taken from the input, must
// leave at most four kept lines, none longer than the cap (after lossy
// decoding, up to three bytes a byte), each trimmed and never empty.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "brisol/sandbox/child_reports.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  // Lines that start with "{" pass for progress lines, as JSON ones would.
  brisol::ChildReports reports([](std::string_view line) { return !line.empty() && line[0] == '{'; });
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    reports.feed(std::string_view(bytes).substr(at, piece));
  }
  reports.finish();
  if (reports.kept().size() > brisol::child_lines_kept) std::abort();
  for (const std::string& line : reports.kept()) {
    if (line.empty() || line.size() > 3 * brisol::child_line_limit) std::abort();
    if (brisol::trim_unicode_space(line) != line) std::abort();
  }
  (void)brisol::join_child_text(reports.kept());
  return 0;
}
