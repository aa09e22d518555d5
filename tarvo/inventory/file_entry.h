#pragma once
// The record of one regular file: what the file system says of it (its
// times, hard links, whether it is hidden), the scout's Tip, the optional
// whole-file digests, the tips digest and, for video, the media probe's
// word. The file is opened once, by its name in the folder the walk holds
// and never through a link, and only while it is the file the listing saw
// (else "replaced since its folder was listed"); a link found in its place
// answers the entry of a link, as the walk gives it. The probe opens the
// file again through the descriptor held open ("/proc/self/fd/N"), which
// leads to the same file whatever has taken its name since.
//
// Every JSON object here is an nlohmann::json, whose members stay sorted by
// the bytes of their keys at every level; `record_text` writes them compact
// or indented by two spaces.
//
// Threads: runs on the run's thread. With at least two digests on, each
// chunk of 64 KiB or more is digested by all of them at once, beside the
// run's thread on threads that last for the file's digests (see
// whole_file_digests.h), all done before the next read. The SharedProgress
// is kept current (path, size, read, bytes) and its stopped flag is looked
// at before every read of the digests; a stop there answers at once, the
// line without its tips digest and probe (the run writes nothing for such a
// file).

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "plim/result.h"
#include "tarvo/inventory/records.h"
#include "tarvo/inventory/walk.h"

namespace tarvo::inventory {

struct EntryLine {
  std::string tips;        // 52 base32 characters, or "-" for an empty file
  std::uint64_t size = 0;  // as opened
  nlohmann::json record;
  EntryKind kind = EntryKind::File;  // Link where a link stood in the listed file's place
};

// The media probe for one path: answers the record's "ffmpeg" value. Given
// the path as the system knows it, made safe to hand to the media library.
using ProbeFunction = std::function<nlohmann::json(const std::string& path)>;

inline constexpr std::size_t read_buffer_size = 1u << 20;

plim::Result<EntryLine> file_entry(const WalkItem& item, SharedProgress& progress, const Options& options,
                                   std::span<std::uint8_t> buffer, const ProbeFunction& probe);

std::string record_text(const nlohmann::json& record, bool indent);

// The kind "video", or the file's lower-cased extension with its dot in the
// list. A name whose only dot is its first character has no extension.
bool probe_wanted(std::string_view kind, std::string_view path, const std::vector<std::string>& video);

// The "ffmpeg" value of a probe's three texts.
nlohmann::json probe_record(std::string_view duration, std::string_view format, std::string_view tracks);
nlohmann::json keep_track_keys(const nlohmann::json& tracks);

// The path that leads to the file held open by `descriptor` in this process.
std::string held_file_path(int descriptor);

// A relative path gets "./" in front so that the media library cannot take
// its start for a protocol ("fd://", "av://") or an option.
std::string probe_path(std::string_view path);

}  // namespace tarvo::inventory
