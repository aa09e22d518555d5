#include "brisol/picture/byte_source.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace brisol {
namespace {

bool inside(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

}  // namespace

std::optional<std::uint8_t> ByteSource::u8(std::uint64_t offset) {
  std::array<std::uint8_t, 1> b{};
  if (!read(offset, b)) return std::nullopt;
  return b[0];
}

std::optional<std::uint16_t> ByteSource::u16(std::uint64_t offset, bool big_endian) {
  std::array<std::uint8_t, 2> b{};
  if (!read(offset, b)) return std::nullopt;
  return static_cast<std::uint16_t>(big_endian ? (b[0] << 8) | b[1] : (b[1] << 8) | b[0]);
}

std::optional<std::uint32_t> ByteSource::u32(std::uint64_t offset, bool big_endian) {
  std::array<std::uint8_t, 4> b{};
  if (!read(offset, b)) return std::nullopt;
  if (!big_endian) std::reverse(b.begin(), b.end());
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

std::optional<std::uint64_t> ByteSource::u64(std::uint64_t offset, bool big_endian) {
  auto first = u32(offset, big_endian);
  auto second = offset <= UINT64_MAX - 4 ? u32(offset + 4, big_endian) : std::nullopt;
  if (!first || !second) return std::nullopt;
  return big_endian ? (std::uint64_t{*first} << 32) | *second : (std::uint64_t{*second} << 32) | *first;
}

std::optional<std::vector<std::uint8_t>> ByteSource::bytes(std::uint64_t offset, std::uint64_t length) {
  if (!inside(offset, length, size())) return std::nullopt;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(length));
  if (!read(offset, out)) return std::nullopt;
  return out;
}

bool MemoryBytes::read(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (!inside(offset, out.size(), bytes_.size())) return false;
  if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return true;
}

bool FileBytes::read(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (!inside(offset, out.size(), size_)) return false;
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // shorter than it said, or unreadable
    done += static_cast<std::size_t>(got);
  }
  return true;
}

WindowBytes::WindowBytes(ByteSource& whole, std::uint64_t offset, std::uint64_t length)
    : whole_(whole),
      offset_(std::min(offset, whole.size())),
      length_(std::min(length, whole.size() - std::min(offset, whole.size()))) {}

bool WindowBytes::read(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (!inside(offset, out.size(), length_)) return false;
  return whole_.read(offset_ + offset, out);
}

}  // namespace brisol
