/*
 * Reads small kernel text files and picks single figures out of them. A caller first takes the
 * whole text with read_small_file, then passes it to listed_bytes, which walks it line by line
 * without copying. Failures come back as an empty optional, so a listed 0 stays distinct from a
 * missing figure.
 */
#include "brisol/machine/proc_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <limits>

namespace brisol {

std::optional<std::string> read_small_file(const std::string& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[8192];
  bool whole = false;
  // A text of exactly limit bytes still gets one more read, which must report the end before it
  // counts as whole.
  while (text.size() <= limit) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    if (got == 0) {
      whole = true;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (!whole || text.size() > limit) return std::nullopt;
  return text;
}

std::optional<std::uint64_t> listed_bytes(std::string_view listing, std::string_view key) {
  std::size_t at = 0;
  while (at < listing.size()) {
    std::size_t end = listing.find('\n', at);
    if (end == std::string_view::npos) end = listing.size();
    std::string_view line = listing.substr(at, end - at);
    at = end + 1;
    // The length test comes first so that line[key.size()] is in range. The colon keeps a key from
    // matching a longer name that begins with it.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':') {
      continue;
    }
    std::string_view rest = line.substr(key.size() + 1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    std::uint64_t value = 0;
    // from_chars skips no blanks and takes no minus sign for an unsigned value, so the blanks are
    // removed above and "-1" gives none.
    auto [after, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc() || after == rest.data()) return std::nullopt;
    std::string_view unit(after, static_cast<std::size_t>(rest.data() + rest.size() - after));
    while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
    if (unit.starts_with("kB")) {
      if (value > std::numeric_limits<std::uint64_t>::max() / 1024) return std::nullopt;
      value *= 1024;
    }
    return value;
  }
  return std::nullopt;
}

std::string_view last_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace brisol
