#pragma once
// A runaway page (a picture or a script that takes memory without end)
// would take the machine's memory, so the web process of a window's page has
// a memory limit: a share of the machine's memory, capped, past which the
// engine ends it, an ending like the others that names its suspects
// (page_restarts.h). Below the limit the engine gives back what it can (its
// caches, pictures it can decode again) from the conservative threshold on,
// and harder from the strict one: at a gigabyte and a half as its default
// settings did on this machine, since the light table keeps eleven camera
// photographs decoded (1.5 GB of resident memory for 24-megapixel ones).
// The engine measures its process on its main thread, which a page that
// holds it never lets it do: page_watchdog.h ends such a page.
//
// Display-free; the window module hands it to the web engine before the
// first web process starts.

#include <cstdint>

namespace desktop {

// The share of the machine's memory a web process may take, and the most.
inline constexpr std::uint64_t web_process_memory_share = 4;  // a quarter
inline constexpr std::uint64_t web_process_memory_most = 2048ull * 1024 * 1024;

struct WebProcessMemory {
  std::uint32_t limit_mb = 0;  // the engine's memory limit, in MiB
  double conservative = 0;     // fractions of the limit
  double strict = 0;
  double kill = 0;
  double poll_seconds = 0;  // how often the engine measures it
};

// The settings for a machine of `total_bytes` of memory.
WebProcessMemory web_process_memory(std::uint64_t total_bytes);

}  // namespace desktop
