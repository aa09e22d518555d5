#pragma once
// The machine's memory figures, from the kernel's own listings.
//
// `root` is the folder that holds proc/ and sys/: "" (or "/") for this
// machine, a small fixture tree in tests. Nothing here fails: a figure the
// system will not give is 0, a detail it will not give is left out. Any
// thread may call these.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace brisol {

// What the machine is said to hold when it will not say: 8 GiB.
inline constexpr std::uint64_t fallback_total_memory = 8589934592ULL;

struct MemoryDetail {
  std::string name;
  std::uint64_t bytes = 0;
};

struct SystemMemory {
  std::uint64_t used = 0;  // measured against the kept total
  std::uint64_t available = 0;
  std::vector<MemoryDetail> details;  // "Committed", "Commit limit", then "Cached" when known
};

SystemMemory system_memory(const std::string& root, std::uint64_t total);

// Bytes of memory installed: the online memory blocks, else the physical
// memory the kernel manages, else 0.
std::uint64_t installed_memory(const std::string& root);

// The physical memory the kernel manages (MemTotal), or 0.
std::uint64_t physical_memory(const std::string& root);

// A total asked once: the first `get` runs `ask` (racing callers wait for
// that one answer), every later one answers the kept value. An answer of 0
// keeps the fallback of 8 GiB.
class KeptTotal {
 public:
  explicit KeptTotal(std::function<std::uint64_t()> ask) : ask_(std::move(ask)) {}
  std::uint64_t get();

 private:
  std::function<std::uint64_t()> ask_;
  std::once_flag once_;
  std::uint64_t value_ = 0;
};

// This machine's total physical memory, asked once per run.
std::uint64_t total_memory();

}  // namespace brisol
