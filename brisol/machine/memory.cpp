/*
 * Reads the memory figures from text files below `root` and turns a missing or unreadable one into
 * 0 or an absent detail. Installed memory is block size times online blocks and falls back to the
 * kernel's managed total, which is also what `total_memory` asks for once and keeps.
 */
#include "brisol/machine/memory.h"

#include <dirent.h>

#include <charconv>
#include <memory>
#include <optional>

#include "brisol/machine/proc_text.h"

namespace brisol {
namespace {

// "/" becomes empty so that the joined path does not start with two slashes.
std::string under(const std::string& root, std::string_view path) {
  std::string out = root == "/" ? std::string() : root;
  out.append(path);
  return out;
}

std::uint64_t minus_or_zero(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

// The size of one memory block: a hexadecimal number without "0x".
std::optional<std::uint64_t> block_size(const std::string& root) {
  auto text = read_small_file(under(root, "/sys/devices/system/memory/block_size_bytes"));
  if (!text) return std::nullopt;
  std::string_view digits = *text;
  // from_chars takes no prefix: it would read "0x8000000" as 0 and stop at the x.
  if (digits.starts_with("0x")) digits.remove_prefix(2);
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (error != std::errc() || end == digits.data() || value == 0) return std::nullopt;
  return value;
}

std::uint64_t online_blocks(const std::string& root) {
  const std::string folder = under(root, "/sys/devices/system/memory");
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) return 0;
  std::uint64_t count = 0;
  while (const dirent* entry = ::readdir(listing.get())) {
    std::string_view name = entry->d_name;
    // Six characters is the bare word "memory"; a block has digits after it, as in memory12.
    if (!name.starts_with("memory") || name.size() == 6) continue;
    if (name.substr(6).find_first_not_of("0123456789") != std::string_view::npos) continue;
    auto online = read_small_file(folder + "/" + std::string(name) + "/online");
    if (online && online->starts_with("1")) ++count;
  }
  return count;
}

}  // namespace

SystemMemory system_memory(const std::string& root, std::uint64_t total) {
  SystemMemory out;
  auto listing = read_small_file(under(root, "/proc/meminfo"));
  if (!listing) return out;
  auto available = listed_bytes(*listing, "MemAvailable");
  // Without this figure neither `used` nor `available` can be told, so the result stays empty.
  if (!available) return out;
  out.available = *available;
  out.used = minus_or_zero(total, *available);
  // Linux may commit more than its limit, so the figures stand as given.
  out.details.push_back({"Committed", listed_bytes(*listing, "Committed_AS").value_or(0)});
  out.details.push_back({"Commit limit", listed_bytes(*listing, "CommitLimit").value_or(0)});
  if (auto cached = listed_bytes(*listing, "Cached")) out.details.push_back({"Cached", *cached});
  return out;
}

std::uint64_t physical_memory(const std::string& root) {
  auto listing = read_small_file(under(root, "/proc/meminfo"));
  if (!listing) return 0;
  return listed_bytes(*listing, "MemTotal").value_or(0);
}

std::uint64_t installed_memory(const std::string& root) {
  if (auto size = block_size(root)) {
    const std::uint64_t blocks = online_blocks(root);
    // The division guards the product against overflow. A size of 8000000 (hexadecimal, 128 MiB)
    // and 16 blocks give 2 GiB.
    if (blocks > 0 && blocks <= UINT64_MAX / *size) return blocks * *size;
  }
  return physical_memory(root);
}

std::uint64_t KeptTotal::get() {
  // If `ask_` throws, call_once leaves the flag unset and the next `get` asks again.
  std::call_once(once_, [this] {
    const std::uint64_t asked = ask_ ? ask_() : 0;
    value_ = asked != 0 ? asked : fallback_total_memory;
  });
  return value_;
}

std::uint64_t total_memory() {
  static KeptTotal kept([] { return physical_memory("/"); });
  return kept.get();
}

}  // namespace brisol
