#include "desktop/core/state/log_buffer.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include <fmt/format.h>

#include "brisol/replace_file.h"
#include "plim/log_text.h"
#include "plim/tick_text.h"

namespace desktop {
namespace {

std::string core_line(std::string_view message, std::int64_t now_ms) {
  const std::uint64_t tick =
      now_ms < 0 || !plim::is_tick(static_cast<std::uint64_t>(now_ms)) ? 0 : static_cast<std::uint64_t>(now_ms);
  std::string line(core_log_tag);
  line += ' ';
  line += plim::tick_format(tick, "hh24:mm:ss.ttt");
  line += ' ';
  // One line whatever the message holds: a path in it may hold line breaks.
  plim::append_log_text(line, message);
  line += '\n';
  return line;
}

// The log names every path the user looked at, so the folders made for it
// and the file itself are the user's alone. A folder that is there already
// keeps its mode: the user chose it. Failures are left to the write, which
// names them.
void make_log_folders(const std::filesystem::path& folder) {
  std::filesystem::path part;
  for (const auto& name : folder) {
    part /= name;
    ::mkdir(part.c_str(), 0700);
  }
}

constexpr unsigned log_file_mode = 0600;

}  // namespace

void LogBuffer::start(const std::string& path) {
  std::lock_guard guard(lock_);
  if (!path_.empty() || path.empty()) return;
  path_ = path;
  text_ = std::move(start_lines_);
  start_lines_.clear();
}

void LogBuffer::append(std::string_view text) {
  std::lock_guard guard(lock_);
  ++appends_;
  if (!path_.empty()) plim::append_log_lines(text_, text);
}

void LogBuffer::line(std::string_view message, std::int64_t now_ms) {
  const std::string line = core_line(message, now_ms);
  std::lock_guard guard(lock_);
  if (!path_.empty()) text_ += line;
}

void LogBuffer::line(std::string_view message) { line(message, wall_clock_ms()); }

void LogBuffer::start_line(std::string_view message, std::int64_t now_ms) {
  const std::string line = core_line(message, now_ms);
  std::lock_guard guard(lock_);
  (path_.empty() ? start_lines_ : text_) += line;
}

void LogBuffer::start_line(std::string_view message) { start_line(message, wall_clock_ms()); }

void LogBuffer::write_out(std::FILE* errors) {
  std::lock_guard guard(lock_);
  if (!path_.empty() && !text_.empty()) {
    const std::filesystem::path parent = std::filesystem::path(path_).parent_path();
    if (!parent.empty()) make_log_folders(parent);
    auto written = brisol::replace_file(path_, text_, log_file_mode);
    if (!written) {
      fmt::print(errors, "could not write the log on the way out: {}\n", written.error());
      std::fflush(errors);
    }
  }
  path_.clear();
  text_.clear();
}

std::string LogBuffer::path() const {
  std::lock_guard guard(lock_);
  return path_;
}

std::string LogBuffer::text() const {
  std::lock_guard guard(lock_);
  return text_;
}

std::uint64_t LogBuffer::appends() const {
  std::lock_guard guard(lock_);
  return appends_;
}

LogBuffer& process_log() {
  static LogBuffer log;
  return log;
}

std::int64_t wall_clock_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace desktop
