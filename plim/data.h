#pragma once
// Byte data: `Data`, an immutable view of bytes that many holders share, and
// `Bin`, a buffer of fixed capacity that is filled with `Data` values and
// handed back as one `Data` once it is exactly full.
//
// A `Data` never changes after it is made; copies share its buffer, and the
// holder count is atomic, so a `Data` may be handed to another thread and let
// go there (the last holder frees the buffer). A `Bin` has one owner and is
// used by one thread at a time.
//
// Broken preconditions panic with fixed messages (plim/panic.h); no ordinary
// input reaches them. Running out of memory ends the process.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plim {

using Bytes = std::vector<std::uint8_t>;

class Data {
 public:
  Data() = default;  // empty

  std::span<const std::uint8_t> bytes() const;
  std::uint64_t size() const { return end_ - start_; }
  bool empty() const { return start_ == end_; }

 private:
  friend Data data_from_vec(Bytes bytes);

  std::shared_ptr<const Bytes> buffer_;
  std::uint64_t start_ = 0;
  std::uint64_t end_ = 0;
};

// Copies the bytes into a new buffer.
Data data_from_bytes(std::span<const std::uint8_t> bytes);

// Takes the vector over as the buffer, without copying.
Data data_from_vec(Bytes bytes);

// The text in Unicode Normalization Form C, as UTF-8 without a byte-order
// mark. Ill-formed UTF-8 in the text becomes U+FFFD first.
Data data_from_text(std::string_view text);

std::string data_base16(const Data& data);
std::string data_base32(const Data& data);

class Bin {
 public:
  std::uint64_t size() const { return bytes_.size(); }
  std::uint64_t capacity() const { return capacity_; }
  bool full() const { return size() == capacity_; }

 private:
  friend Bin bin_new(std::uint64_t capacity);
  friend void bin_add(Bin& bin, const Data& data);
  friend Data bin_data(const Bin& bin);

  Bytes bytes_;
  std::uint64_t capacity_ = 0;
};

// An empty Bin with its whole capacity reserved, so that adding never
// reallocates. Panics on a capacity of 2^63 or more.
Bin bin_new(std::uint64_t capacity);

// Appends the bytes; panics "a Bin of {} bytes holding {} can't take {} more"
// when they don't fit. An empty Data fits even a full Bin.
void bin_add(Bin& bin, const Data& data);

// A copy of the bytes of a full Bin; panics "a Bin isn't full" otherwise.
// The Bin itself is left as it was.
Data bin_data(const Bin& bin);

}  // namespace plim
