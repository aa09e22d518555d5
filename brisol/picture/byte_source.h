#pragma once
// Bounded reads of a picture's bytes, for the readers that look into a file
// before (or instead of) the picture library: every read names its offset
// and length and either gets all of them or fails, so no reader can step
// past the bytes the file holds. One source is used by one thread at a time.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brisol {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Fills `out` from `offset`; false when the bytes are not all there.
  virtual bool read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;

  std::optional<std::uint8_t> u8(std::uint64_t offset);
  std::optional<std::uint16_t> u16(std::uint64_t offset, bool big_endian);
  std::optional<std::uint32_t> u32(std::uint64_t offset, bool big_endian);
  std::optional<std::uint64_t> u64(std::uint64_t offset, bool big_endian);
  // `length` bytes from `offset`, or none when they are not all there.
  std::optional<std::vector<std::uint8_t>> bytes(std::uint64_t offset, std::uint64_t length);
};

class MemoryBytes final : public ByteSource {
 public:
  explicit MemoryBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// An open file read with pread, so the descriptor's own position is left
// alone. Does not own the descriptor.
class FileBytes final : public ByteSource {
 public:
  FileBytes(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  int fd_;
  std::uint64_t size_;
};

// A window [offset, offset + length) of another source, read from its start.
class WindowBytes final : public ByteSource {
 public:
  WindowBytes(ByteSource& whole, std::uint64_t offset, std::uint64_t length);
  std::uint64_t size() const override { return length_; }
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  ByteSource& whole_;
  std::uint64_t offset_;
  std::uint64_t length_;
};

}  // namespace brisol
