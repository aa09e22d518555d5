#pragma once
// Small text files of /proc and /sys, read whole. These files report no
// size, so they are read to their end, up to a bound that no real one
// reaches. Any thread may call these; nothing is kept.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brisol {

// The file's bytes, or none when it cannot be read (or runs past `limit`).
std::optional<std::string> read_small_file(const std::string& path, std::size_t limit = 1 << 20);

// The number after "Key:" in a "Key: value [kB]" listing (meminfo, status,
// smaps_rollup), times 1024 when the line says kB; none when the key is absent
// or its number does not read.
std::optional<std::uint64_t> listed_bytes(std::string_view listing, std::string_view key);

// "a/b/c" -> "c".
std::string_view last_name(std::string_view path);

}  // namespace brisol
