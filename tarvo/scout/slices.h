#pragma once
// The bytes of one file that a scout parse may look at, and the only reads a
// format reader makes of them.
//
// A Slices borrows the tip (the file's first bytes, from offset 0) and at
// most one further window (the file's bytes from `window_offset` on), each
// up to 65,536 bytes, and the file's size as the caller stated it. Every read
// takes its bytes whole from the tip or whole from the window, never stitched
// from both, in this order:
//   1. offset + width does not fit in 64 bits: Malformed "an offset sum that overflows";
//   2. the tip holds them: read, and `depth` rises to their end;
//   3. the window holds them: read, `depth` unchanged;
//   4. they end past the stated size: PastTheEnd "past the end of the file";
//   5. otherwise: NotInSlices at the read's offset, "not in the slices".
// A read answers its value or that Outcome; it copies nothing but the value
// and allocates nothing. A parse changes nothing in a Slices but `depth`,
// which only grows.
//
// A Slices lives for one parse on one thread; it owns none of its bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tarvo::scout {

// The size of the tip and of the second window.
inline constexpr std::size_t window_size = 65536;

using Bytes = std::span<const std::uint8_t>;

// How a format reader ended, and why a bounded read could not answer.
// Messages and reasons are fixed texts of the program: lower case, no final
// stop. An Outcome owns no memory.
enum class OutcomeKind : std::uint8_t {
  Parsed,         // the reader went through the format as far as it reads it
  SignatureOnly,  // known by its signature alone, no reader
  Limit,          // a count the reader allows, or something it does not read
  NotInSlices,    // needed bytes are in the file but in neither slice
  Malformed,      // the bytes contradict the format
  PastTheEnd,     // needed bytes lie beyond the stated size
};

struct Outcome {
  OutcomeKind kind = OutcomeKind::Parsed;
  std::uint64_t offset = 0;      // NotInSlices only: where a second window would help
  std::string_view message;      // the message or reason; empty for Parsed

  static constexpr Outcome parsed() { return {}; }
  static constexpr Outcome signature_only() { return {OutcomeKind::SignatureOnly, 0, "signature only"}; }
  static constexpr Outcome limit(std::string_view why) { return {OutcomeKind::Limit, 0, why}; }
  static constexpr Outcome not_in_slices(std::uint64_t at, std::string_view why = "not in the slices") {
    return {OutcomeKind::NotInSlices, at, why};
  }
  static constexpr Outcome malformed(std::string_view why) { return {OutcomeKind::Malformed, 0, why}; }
  static constexpr Outcome past_the_end(std::string_view why = "past the end of the file") {
    return {OutcomeKind::PastTheEnd, 0, why};
  }
  static constexpr Outcome overflow() { return malformed("an offset sum that overflows"); }

  friend constexpr bool operator==(const Outcome&, const Outcome&) = default;
};

// A bounded read's answer: its value, or the Outcome of why it has none.
// Either converts implicitly, so a reader writes `return value;` or
// `return Outcome::...;`, and hands a failure up with
// `if (!read) return read.error();`.
template <class T>
class Read {
 public:
  constexpr Read(T value) : value_(value), ok_(true) {}
  constexpr Read(Outcome failure) : failure_(failure), ok_(false) {}

  constexpr bool has_value() const { return ok_; }
  constexpr explicit operator bool() const { return ok_; }
  // Only on a value (checked by the caller, as with a pointer).
  constexpr const T& operator*() const { return value_; }
  constexpr const T* operator->() const { return &value_; }
  constexpr const T& value() const { return value_; }
  // Only on a failure.
  constexpr const Outcome& error() const { return failure_; }

 private:
  T value_{};
  Outcome failure_{};
  bool ok_;
};

struct Slices {
  Bytes tip;                        // from file offset 0
  Bytes window;                     // empty when there is none
  std::uint64_t window_offset = 0;  // 0 when there is none
  std::uint64_t size = 0;           // as the caller states it
  std::uint64_t depth = 0;          // furthest end of a read the tip satisfied
};

enum class ByteOrder : std::uint8_t { Big, Little };

// The n bytes at a file offset, in place, by the read rule (n of 0 is a
// read that always succeeds where the offset is held or at the end).
Read<Bytes> view_at(Slices& slices, std::uint64_t offset, std::uint64_t n);

// An unsigned integer of `width` bytes (1 to 8) at a file offset.
Read<std::uint64_t> read_uint(Slices& slices, std::uint64_t offset, unsigned width, ByteOrder order);

// The named members of the family, one per width and byte order.
template <class T>
Read<T> narrow(Read<std::uint64_t> read) {
  if (!read) return read.error();
  return static_cast<T>(*read);
}
inline Read<std::uint8_t> read_u8(Slices& s, std::uint64_t at) {
  return narrow<std::uint8_t>(read_uint(s, at, 1, ByteOrder::Big));
}
inline Read<std::uint16_t> read_u16be(Slices& s, std::uint64_t at) {
  return narrow<std::uint16_t>(read_uint(s, at, 2, ByteOrder::Big));
}
inline Read<std::uint32_t> read_u24be(Slices& s, std::uint64_t at) {
  return narrow<std::uint32_t>(read_uint(s, at, 3, ByteOrder::Big));
}
inline Read<std::uint32_t> read_u32be(Slices& s, std::uint64_t at) {
  return narrow<std::uint32_t>(read_uint(s, at, 4, ByteOrder::Big));
}
inline Read<std::uint64_t> read_u64be(Slices& s, std::uint64_t at) { return read_uint(s, at, 8, ByteOrder::Big); }
inline Read<std::uint16_t> read_u16le(Slices& s, std::uint64_t at) {
  return narrow<std::uint16_t>(read_uint(s, at, 2, ByteOrder::Little));
}
inline Read<std::uint32_t> read_u24le(Slices& s, std::uint64_t at) {
  return narrow<std::uint32_t>(read_uint(s, at, 3, ByteOrder::Little));
}
inline Read<std::uint32_t> read_u32le(Slices& s, std::uint64_t at) {
  return narrow<std::uint32_t>(read_uint(s, at, 4, ByteOrder::Little));
}
inline Read<std::uint64_t> read_u64le(Slices& s, std::uint64_t at) { return read_uint(s, at, 8, ByteOrder::Little); }

// The n bytes at a file offset when a slice holds them whole, else none,
// never an Outcome ("soft" reads: a signature test or a reader's probe).
// The tip raises `depth` as any read does.
std::optional<Bytes> soft_view_at(Slices& slices, std::uint64_t offset, std::uint64_t n);

// True when the bytes at the offset equal the pattern; bytes that neither
// slice holds whole make it false. Raises `depth` when the tip holds them,
// match or not.
bool matches_at(Slices& slices, std::uint64_t offset, Bytes pattern);
bool matches_at(Slices& slices, std::uint64_t offset, std::string_view pattern);

// The file offset of the first whole occurrence of the pattern at or after
// `start`: searched in the tip first, then in the window; an occurrence that
// straddles the tip's end is found only when the window holds it whole. A
// match in the tip raises `depth` to its end; a search that finds nothing
// leaves `depth` alone.
Read<std::optional<std::uint64_t>> find_pattern(Slices& slices, std::uint64_t start, Bytes pattern);
Read<std::optional<std::uint64_t>> find_pattern(Slices& slices, std::uint64_t start, std::string_view pattern);

// A checked sum of offsets: none when it does not fit in 64 bits.
inline std::optional<std::uint64_t> offset_sum(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

inline Bytes as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace tarvo::scout
