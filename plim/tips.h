#pragma once
// The tips digest: SHA-256 of a labelled sample of a file (its first unit, one
// unit from the middle and its last two units) that tells files apart without
// reading them whole. The label carries the file size, so files of different
// sizes never share a digest input.
//
// Every operation works on values its caller owns; `tips_digest` reads the
// file it is given through positioned reads, which leave the descriptor's
// own position alone, so one descriptor may also be read elsewhere.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plim/data.h"
#include "plim/result.h"

namespace plim {

struct HashLabels {
  std::string pieces_label;
  std::uint64_t piece_size = 0;
  std::string tips_label;
  std::uint64_t tips_unit = 0;
};

// "Vamu.Pieces.SHA256.4MiB." with 4194304 and "Vamu.Tips.SHA256.4KiB." with 4096.
HashLabels hash_labels();

struct ByteRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // one past the last byte

  bool operator==(const ByteRange&) const = default;
};

struct TipsPlan {
  std::vector<ByteRange> ranges;  // 1 to 3, increasing, never touching
  std::uint64_t units = 0;        // ceil(size / unit)
  std::uint64_t whole_units = 0;  // size div unit
  std::uint64_t remainder = 0;    // size mod unit
  std::uint64_t total = 0;        // bytes the ranges cover
};

// The whole file up to four units; beyond that the first unit, the unit that
// holds the middle byte and the last two units (the last one maybe partial),
// the middle joined to the end when they touch. Panics "not a file and unit
// to measure: {}, {}" when size or unit is 0.
TipsPlan plan_tips(std::uint64_t size, std::uint64_t unit);

enum class HashState { running, done };

struct TipsHash {
  HashState state = HashState::running;
  std::uint64_t duration = 0;  // milliseconds, set when done
  std::uint64_t size = 0;
  std::uint64_t bytes_read = 0;
  std::optional<Data> digest;    // 32 bytes once made
  std::uint64_t start_tick = 0;  // milliseconds since 1970, 0 before it
  std::uint64_t end_tick = 0;
};

TipsHash hash_begin(std::uint64_t size);

// Stamps the end and marks the record done; a clock that went back gives a
// duration of 0.
void hash_finish(TipsHash& hash);

// The tips digest of the open file `fd` of `size` bytes (above 0). Answers the
// system's error of the first read that fails, or "failed to fill whole
// buffer" when the file ends before a planned range does.
Result<TipsHash> tips_digest(int fd, std::uint64_t size);

}  // namespace plim
