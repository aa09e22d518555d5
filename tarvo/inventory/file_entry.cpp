#include "tarvo/inventory/file_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "plim/data.h"
#include "plim/json_text.h"
#include "plim/os_error.h"
#include "plim/tick_text.h"
#include "plim/tips.h"
#include "plim/unique_fd.h"
#include "tarvo/inventory/whole_file_digests.h"
#include "tarvo/listing/extension_key.h"
#include "tarvo/listing/system_path.h"
#include "tarvo/scout/scout_file.h"
#include "tarvo/scout/tip_json.h"
#include "tarvo/slash_path.h"

namespace tarvo::inventory {
namespace {

using Json = nlohmann::json;

// Milliseconds since 1970 of a file time; none before 1970.
std::optional<std::uint64_t> millis(std::int64_t seconds, std::uint32_t nanoseconds) {
  if (seconds < 0) return std::nullopt;
  const auto s = static_cast<std::uint64_t>(seconds);
  if (s > (UINT64_MAX - 999) / 1000) return std::nullopt;
  return s * 1000 + nanoseconds / 1000000u;
}

void stat_time(Json& stat, const char* key, std::optional<std::uint64_t> ms) {
  if (ms && *ms > 0 && plim::is_tick(*ms)) stat[key] = plim::tick_compact(*ms);
}

std::string_view base_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool is_number_text(std::string_view text, double& value) {
  // strtod reads an optional sign, decimal or exponent forms and the words
  // inf, infinity and nan in any case; it must use all of the text.
  if (text.empty() || text.front() == ' ' || text.front() == '\t' || text.front() == '\n') return false;
  const std::string copy(text);
  // Hexadecimal forms are strtod's own extension, not a number text here.
  const std::size_t digits = copy.find_first_not_of("+-");
  if (digits != std::string::npos && copy.compare(digits, 2, "0x") == 0) return false;
  if (digits != std::string::npos && copy.compare(digits, 2, "0X") == 0) return false;
  char* end = nullptr;
  value = std::strtod(copy.c_str(), &end);
  return end == copy.c_str() + copy.size();
}

bool is_link(int folder, const std::string& name) {
  struct stat st {};
  return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// A link found where the listing saw a file: its entry, as the walk gives a
// link's.
EntryLine link_line() {
  EntryLine line;
  line.tips = "-";
  line.record = Json{{"kind", std::string(kind_name(EntryKind::Link))}};
  line.kind = EntryKind::Link;
  return line;
}

}  // namespace

std::string held_file_path(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

std::string record_text(const Json& record, bool indent) {
  try {
    return plim::json_text(record, indent ? plim::JsonLayout::Indented : plim::JsonLayout::Compact);
  } catch (const std::exception& error) {
    return plim::json_text(Json{{"error", std::string(error.what())}});
  }
}

bool probe_wanted(std::string_view kind, std::string_view path, const std::vector<std::string>& video) {
  if (kind == "video") return true;
  if (video.empty()) return false;
  const std::string key = extension_key(base_name(path));
  return std::find(video.begin(), video.end(), key) != video.end();
}

Json keep_track_keys(const Json& tracks) {
  Json kept = Json::array();
  for (const auto& track : tracks) {
    if (!track.is_object()) {
      kept.push_back(track);
      continue;
    }
    Json object = Json::object();
    for (const auto& [key, value] : track.items()) {
      const bool flag = (key == "image" || key == "albumart") && value.is_boolean() && value.get<bool>();
      if (key == "type" || key == "codec" || (key.size() >= 6 && key.starts_with("demux-")) || flag) {
        object[key] = value;
      }
    }
    kept.push_back(std::move(object));
  }
  return kept;
}

Json probe_record(std::string_view duration, std::string_view format, std::string_view tracks) {
  Json out = Json::object();
  if (!format.empty()) out["format"] = std::string(format);
  double seconds = 0;
  if (is_number_text(duration, seconds)) {
    out["seconds"] = std::isfinite(seconds) ? Json(seconds) : Json(nullptr);
  }
  Json parsed = Json::parse(tracks, nullptr, false);
  if (!parsed.is_discarded() && parsed.is_array()) out["tracks"] = keep_track_keys(parsed);
  return out;
}

std::string probe_path(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  return "./" + std::string(path);
}

plim::Result<EntryLine> file_entry(const WalkItem& item, SharedProgress& progress, const Options& options,
                                   std::span<std::uint8_t> buffer, const ProbeFunction& probe) {
  progress.set_path(slash_path(item.path));
  progress.size = item.size;
  progress.read = 0;
  progress.report();

  if (holds_nul(item.path)) return plim::failure(nul_in_path_text);
  // By its name in the folder the walk holds, never through a link, and
  // only while it is the file the listing saw. Not blocking: should the
  // entry have become a FIFO since the listing, the open must not wait for a
  // writer.
  const std::string name(item.folder == AT_FDCWD ? std::string_view(item.path) : base_name(item.path));
  plim::UniqueFd fd(
      ::openat(item.folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  if (!fd) {
    const int error = errno;
    if (error == ELOOP && is_link(item.folder, name)) return link_line();
    return plim::failure(plim::os_error_text(error));
  }
  struct statx st {};
  if (::statx(fd.get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
    return plim::failure(plim::last_os_error_text());
  }
  if (!S_ISREG(st.stx_mode)) return plim::failure("not a regular file");
  const bool known = item.device != 0 || item.inode != 0;
  if (known && (makedev(st.stx_dev_major, st.stx_dev_minor) != item.device || st.stx_ino != item.inode)) {
    return plim::failure(std::string(replaced_text));
  }

  Json stat = Json::object();
  if ((st.stx_mask & STATX_BTIME) != 0)
    stat_time(stat, "created", millis(st.stx_btime.tv_sec, st.stx_btime.tv_nsec));
  stat_time(stat, "modified", millis(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec));
  stat_time(stat, "accessed", millis(st.stx_atime.tv_sec, st.stx_atime.tv_nsec));
  stat_time(stat, "changed", millis(st.stx_ctime.tv_sec, st.stx_ctime.tv_nsec));
  if (st.stx_nlink >= 2) stat["links"] = st.stx_nlink;
  // Linux marks a hidden file by the dot that begins its name.
  if (base_name(item.path).starts_with('.')) stat["hidden"] = true;

  const std::uint64_t size = st.stx_size;
  progress.size = size;

  auto tip = scout::scout_file(fd.get(), size);
  if (!tip) return plim::failure(std::move(tip.error()));
  Json tip_value = scout::tip_to_value(*tip);
  if (tip_value.is_object()) tip_value.erase("reading");

  EntryLine line;
  line.size = size;
  line.record = Json::object();
  line.record["stat"] = std::move(stat);
  line.record["tip"] = std::move(tip_value);

  if (options.any_digest()) {
    auto hash = whole_file_digests(fd.get(), size, progress, options, buffer);
    if (!hash) return plim::failure(std::move(hash.error()));
    line.record["hash"] = std::move(*hash);
    // A stop cut the digests short, so the run writes nothing for this file:
    // the tips digest and the probe (seconds, for a big video) would only
    // hold the stop back.
    if (progress.is_stopped()) return line;
  } else {
    progress.bytes += size;
  }

  if (size > 0) {
    auto tips = plim::tips_digest(fd.get(), size);
    if (!tips) return plim::failure(std::move(tips.error()));
    line.tips = plim::data_base32(tips->digest.value_or(plim::Data()));
  } else {
    line.tips = "-";
  }

  if (probe_wanted(tip->kind, item.path, options.video)) {
    // The library opens what it is given by name: the name of the file held
    // open here, so that it reads this file and no other.
    line.record["ffmpeg"] =
        probe ? probe(probe_path(held_file_path(fd.get()))) : Json{{"error", "no media probe"}};
  }
  return line;
}

}  // namespace tarvo::inventory
