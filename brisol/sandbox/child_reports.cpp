#include "brisol/sandbox/child_reports.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "plim/utf8.h"

namespace brisol {

namespace {

// The White_Space property of Unicode.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point that starts at `at` in valid UTF-8, and its length.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (at + length > text.size()) length = text.size() - at;
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return {c, length};
}

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::string trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto [c, length] = decode_at(text, begin);
    if (!is_unicode_space(c)) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && is_continuation(text[start])) --start;
    if (!is_unicode_space(decode_at(text, start).first)) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

void ChildReports::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t feed_at = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, feed_at);
    if (!cut_) {
      const std::size_t room = child_line_limit - line_.size();
      line_.append(piece.substr(0, room));
      if (piece.size() > room) cut_ = true;
    }
    if (feed_at == std::string_view::npos) return;
    line_ended();
    bytes.remove_prefix(feed_at + 1);
  }
}

void ChildReports::finish() {
  if (!line_.empty() || cut_) line_ended();
}

void ChildReports::line_ended() {
  std::string line = std::move(line_);
  line_.clear();
  cut_ = false;
  if (take_progress_ && take_progress_(line)) return;
  std::string text = trim_unicode_space(plim::lossy_utf8(line));
  if (text.empty()) return;
  kept_.push_back(std::move(text));
  if (kept_.size() > child_lines_kept) kept_.pop_front();
}

std::string join_child_text(const std::deque<std::string>& kept) {
  std::string text;
  for (const std::string& line : kept) text.append("; ").append(line);
  return text;
}

std::string read_child_reports(int fd, ProgressTaker take_progress) {
  ChildReports reports(std::move(take_progress));
  std::array<char, 8192> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    reports.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  reports.finish();
  return join_child_text(reports.kept());
}

}  // namespace brisol
