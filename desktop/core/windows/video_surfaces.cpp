/*
 * Keeps a locked list pairing window labels with video window handles, and turns raw pointer and
 * drop input into what the page receives. The list functions hold the record's own lock for their
 * whole body and hand back copies, so a caller keeps no reference into the list. The rest shares
 * no state: coordinates, payloads and paths are worked out from the arguments alone, while a click
 * sequencer remembers its previous press.
 */
#include "desktop/core/windows/video_surfaces.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "plim/json_text.h"

namespace desktop {

VideoSurfaces& video_surfaces() {
  static VideoSurfaces surfaces;
  return surfaces;
}

// Does not look for an existing pair. Forgetting removes just the first match, so a second pair
// under one label would still answer lookups by handle.
void video_surfaces_add(VideoSurfaces& surfaces, const std::string& label, VideoHandle handle) {
  std::lock_guard guard(surfaces.lock);
  surfaces.pairs.emplace_back(label, handle);
}

std::optional<VideoHandle> video_surfaces_forget(VideoSurfaces& surfaces, const std::string& label) {
  std::lock_guard guard(surfaces.lock);
  for (auto it = surfaces.pairs.begin(); it != surfaces.pairs.end(); ++it) {
    if (it->first == label) {
      const VideoHandle handle = it->second;
      surfaces.pairs.erase(it);
      return handle;
    }
  }
  return std::nullopt;
}

std::optional<std::string> video_surfaces_label(VideoSurfaces& surfaces, VideoHandle handle) {
  std::lock_guard guard(surfaces.lock);
  for (const auto& [label, owned] : surfaces.pairs) {
    if (owned == handle) return label;
  }
  return std::nullopt;
}

std::string video_mouse_json(std::string_view kind, std::int32_t x, std::int32_t y) {
  return nlohmann::ordered_json{{"kind", kind}, {"x", x}, {"y", y}}.dump();
}

std::string video_drop_json(const std::vector<std::string>& paths) {
  // Paths may hold bytes that are not UTF-8, and nlohmann's own dump() throws on those by default,
  // so it is no substitute here.
  return plim::json_dump(nlohmann::ordered_json{{"paths", paths}});
}

// Rounds down, not towards zero: -0.5 at scale 1 gives -1, and 10.5 at scale 2 gives 21. 32768 is
// 0x8000 and comes back as -32768.
std::int32_t video_coordinate(double logical, int scale) {
  const double physical = std::floor(logical * scale);
  // Has to precede the clamp: fmin and fmax prefer a number over NaN, which would turn NaN into a
  // bound instead of 0.
  if (!std::isfinite(physical)) return 0;
  // Past the 32-bit range the low half is no longer meaningful anyway.
  const double clamped = std::fmax(-2147483648.0, std::fmin(2147483647.0, physical));
  // Goes through a signed 64-bit value because converting a negative double straight to unsigned
  // is undefined; the second cast wraps, so -1 becomes 0xFFFFFFFF.
  const auto whole = static_cast<std::uint32_t>(static_cast<std::int64_t>(clamped));
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(whole & 0xFFFFu));
}

std::string_view ClickSequencer::press(std::uint32_t time, std::int32_t x, std::int32_t y) {
  const bool near = std::abs(x - last_x_) <= distance_ && std::abs(y - last_y_) <= distance_;
  // Unsigned subtraction survives the clock wrapping: from 0xFFFFFF00 to 0x40 is 0x140, or 320 ms.
  const bool soon = static_cast<std::uint32_t>(time - last_time_) <= time_;
  // Without have_last_, the zeroed fields would pass for an earlier press at time 0 and position
  // 0,0.
  const bool is_double = have_last_ && !last_was_double_ && near && soon;
  have_last_ = true;
  last_was_double_ = is_double;
  last_time_ = time;
  last_x_ = x;
  last_y_ = y;
  return is_double ? "double" : "down";
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> path_from_file_uri(std::string_view uri) {
  constexpr std::string_view scheme = "file:";
  if (uri.size() < scheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return std::nullopt;
  }
  std::string_view rest = uri.substr(scheme.size());
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest.remove_prefix(slash);
  }
  if (!rest.starts_with('/')) return std::nullopt;
  // The query and fragment are no part of a file's name.
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    // Both hex digits must lie inside the text; "%4" at the end refuses the whole address.
    if (i + 2 >= rest.size()) return std::nullopt;
    const int high = hex_value(rest[i + 1]);
    const int low = hex_value(rest[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const char byte = static_cast<char>(high * 16 + low);
    // A decoded slash would pass for a directory separator, and a NUL would cut the path short in
    // C calls.
    if (byte == '\0' || byte == '/') return std::nullopt;
    path += byte;
    i += 2;
  }
  // The name's own bytes, UTF-8 or not: the page hands them back to open the file.
  return path;
}

}  // namespace

std::vector<std::string> paths_from_uri_list(std::string_view uri_list) {
  std::vector<std::string> paths;
  while (!uri_list.empty()) {
    const std::size_t end = uri_list.find('\n');
    std::string_view line = uri_list.substr(0, end);
    // At npos, end + 1 would wrap to 0 and the loop would take the same text again without end.
    uri_list = end == std::string_view::npos ? std::string_view() : uri_list.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    if (auto path = path_from_file_uri(line)) paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace desktop
