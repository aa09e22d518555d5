#include "tarvo/inventory/output_tail.h"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "plim/json_text.h"
#include "plim/os_error.h"

namespace tarvo::inventory {
namespace {

constexpr std::size_t block_size = 64 * 1024;

struct Line {
  std::string text;   // without its line feed
  std::uint64_t end;  // after its line feed, or after its last byte
  bool ended;         // it has its line feed
};

// The lines of the first `end` bytes of a file, last first; the last one
// may lack its line feed.
class LinesBackward {
 public:
  LinesBackward(int fd, std::uint64_t end) : fd_(fd), end_(end), read_from_(end) {}

  // The next line back, or nothing at the start of the file.
  plim::Result<std::optional<Line>> previous() {
    if (end_ == 0) return std::optional<Line>();
    Line line{{}, end_, false};
    if (auto ok = fill_to(end_ - 1); !ok) return plim::failure(std::move(ok.error()));
    line.ended = byte(end_ - 1) == '\n';
    const std::uint64_t text_end = line.ended ? end_ - 1 : end_;
    std::uint64_t start = text_end;
    while (start > 0) {
      if (auto ok = fill_to(start - 1); !ok) return plim::failure(std::move(ok.error()));
      if (byte(start - 1) == '\n') break;
      --start;
    }
    line.text = held_.substr(static_cast<std::size_t>(start - read_from_),
                             static_cast<std::size_t>(text_end - start));
    end_ = start;
    return std::optional<Line>(std::move(line));
  }

 private:
  char byte(std::uint64_t at) const { return held_[static_cast<std::size_t>(at - read_from_)]; }

  // Holds the bytes from `at` to the end of the last line answered, reading
  // earlier blocks as needed.
  plim::Result<void> fill_to(std::uint64_t at) {
    while (at < read_from_) {
      const std::uint64_t from = read_from_ > block_size ? read_from_ - block_size : 0;
      std::string block(static_cast<std::size_t>(read_from_ - from), '\0');
      std::size_t done = 0;
      while (done < block.size()) {
        const ssize_t n =
            ::pread(fd_, block.data() + done, block.size() - done, static_cast<off_t>(from + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return plim::failure(plim::last_os_error_text());
        if (n == 0) return plim::failure(plim::os_error_text(EIO));  // shorter than it was
        done += static_cast<std::size_t>(n);
      }
      // Keep only what a line still to come may need.
      held_.resize(static_cast<std::size_t>(end_ - read_from_));
      held_.insert(0, block);
      read_from_ = from;
    }
    return {};
  }

  int fd_;
  std::uint64_t end_;        // the lines before this offset are still to come
  std::uint64_t read_from_;  // held_ holds the bytes from here to end_ at least
  std::string held_;
};

bool begins_entry(std::string_view line) { return !line.empty() && line[0] != ' ' && line[0] != '}'; }

// The entry's path field as the writer writes it, and the blank after it.
bool names(std::string_view line, std::string_view quoted) {
  const std::size_t blank = line.find(' ');
  return blank != std::string_view::npos && line.substr(blank + 1).starts_with(quoted);
}

std::string quoted_field(std::string_view path) {
  std::string text;
  plim::append_json_string(text, path);
  text += ' ';
  return text;
}

}  // namespace

plim::Result<std::uint64_t> whole_entries_end(int fd, std::uint64_t size, bool indent) {
  LinesBackward lines(fd, size);
  for (;;) {
    auto line = lines.previous();
    if (!line) return plim::failure(std::move(line.error()));
    if (!*line) return std::uint64_t{0};
    if ((*line)->ended && (!indent || (*line)->text == "}")) return (*line)->end;
  }
}

plim::Result<bool> holds_entry_of(int fd, std::uint64_t end, std::string_view path,
                                  std::string_view previous) {
  const std::string wanted = quoted_field(path);
  const std::string before = previous.empty() ? std::string() : quoted_field(previous);
  LinesBackward lines(fd, end);
  for (;;) {
    auto line = lines.previous();
    if (!line) return plim::failure(std::move(line.error()));
    if (!*line) return false;
    const std::string& text = (*line)->text;
    if (!begins_entry(text)) continue;
    if (names(text, wanted)) return true;
    if (!before.empty() && names(text, before)) return false;
  }
}

}  // namespace tarvo::inventory
