/*
 * Makes Data values over a shared constant vector and fills Bins of fixed capacity. The data_from
 * functions all end in data_from_vec, which sets the buffer and its end; a Bin goes from bin_new
 * through bin_add to bin_data.
 */
#include "plim/data.h"

#include <fmt/format.h>

#include <utility>

#include "plim/byte_text.h"
#include "plim/nfc.h"
#include "plim/panic.h"

namespace plim {

std::span<const std::uint8_t> Data::bytes() const {
  // A default-made Data has no vector to dereference.
  if (!buffer_) return {};
  return std::span<const std::uint8_t>(*buffer_).subspan(start_, end_ - start_);
}

Data data_from_bytes(std::span<const std::uint8_t> bytes) {
  return data_from_vec(Bytes(bytes.begin(), bytes.end()));
}

Data data_from_vec(Bytes bytes) {
  Data data;
  // The size is read before the move empties the vector.
  data.end_ = bytes.size();
  data.buffer_ = std::make_shared<const Bytes>(std::move(bytes));
  return data;
}

Data data_from_text(std::string_view text) {
  const std::string composed = nfc_text(text);
  const auto* first = reinterpret_cast<const std::uint8_t*>(composed.data());
  return data_from_bytes(std::span<const std::uint8_t>(first, composed.size()));
}

std::string data_base16(const Data& data) { return base16_encode(data.bytes()); }

std::string data_base32(const Data& data) { return base32_encode(data.bytes()); }

Bin bin_new(std::uint64_t capacity) {
  if (capacity >= (std::uint64_t{1} << 63)) {
    panic(fmt::format("a Bin can't be made of {} bytes", capacity));
  }
  Bin bin;
  bin.capacity_ = capacity;
  bin.bytes_.reserve(capacity);
  return bin;
}

void bin_add(Bin& bin, const Data& data) {
  const std::uint64_t size = bin.size();
  // Subtracting can't wrap, since the size never passes the capacity, while adding the two sizes
  // could. With 6 of 10 held, 4 are left, so 5 are refused.
  if (bin.capacity_ - size < data.size()) {
    panic(fmt::format("a Bin of {} bytes holding {} can't take {} more", bin.capacity_, size, data.size()));
  }
  const auto bytes = data.bytes();
  bin.bytes_.insert(bin.bytes_.end(), bytes.begin(), bytes.end());
}

Data bin_data(const Bin& bin) {
  if (bin.size() != bin.capacity_) {
    // An equality assertion of size and capacity: its message, then both values.
    panic(fmt::format("a Bin isn't full: size {}, capacity {}", bin.size(), bin.capacity_));
  }
  return data_from_vec(bin.bytes_);
}

}  // namespace plim
