/*
 * Computes a digest of a file from a small sample of it. tips_digest asks plan_tips which byte
 * ranges to take, reads them in order behind a label that carries the size, and hashes the joined
 * bytes once. The record is opened by hash_begin and closed by hash_finish, so its duration spans
 * the reads and the hashing.
 */
#include "plim/tips.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <utility>

#include "plim/digests.h"
#include "plim/os_error.h"
#include "plim/panic.h"

namespace plim {
namespace {

std::uint64_t now_tick() {
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // A clock set before 1970 counts negative, which the cast would turn into a huge tick.
  return since.count() < 0 ? 0 : static_cast<std::uint64_t>(since.count());
}

// Exactly `length` bytes from `start`, or why not.
Result<Bytes> read_range(int fd, std::uint64_t start, std::uint64_t length) {
  Bytes bytes(length);
  std::uint64_t filled = 0;
  while (filled < length) {
    const std::uint64_t at = start + filled;
    // off_t is signed, so a larger position would turn negative in the cast; it is answered as
    // EINVAL without a call.
    if (at > static_cast<std::uint64_t>(INT64_MAX)) return failure(os_error_text(EINVAL));
    const ssize_t got = ::pread(fd, bytes.data() + filled, length - filled, static_cast<off_t>(at));
    if (got < 0) {
      // An interrupted read moved nothing, so the same position is tried again.
      if (errno == EINTR) continue;
      return failure(last_os_error_text());
    }
    // Zero means the end of the file; without this return the loop would never end.
    if (got == 0) return failure("failed to fill whole buffer");
    filled += static_cast<std::uint64_t>(got);
  }
  return bytes;
}

}  // namespace

HashLabels hash_labels() {
  // The label texts and sizes are part of what gets hashed, so a change to the tips pair changes
  // the digests.
  return HashLabels{
      .pieces_label = "Vamu.Pieces.SHA256.4MiB.",
      .piece_size = 4194304,
      .tips_label = "Vamu.Tips.SHA256.4KiB.",
      .tips_unit = 4096,
  };
}

TipsPlan plan_tips(std::uint64_t size, std::uint64_t unit) {
  if (size == 0 || unit == 0) panic(fmt::format("not a file and unit to measure: {}, {}", size, unit));
  TipsPlan plan;
  plan.whole_units = size / unit;
  plan.remainder = size % unit;
  plan.units = plan.whole_units + (plan.remainder != 0 ? 1 : 0);
  // Written as divisions so that no product can overflow near 2^64.
  if (plan.units <= 4) {
    // With four units or fewer the sample would cover everything anyway, so one range does.
    plan.ranges = {{0, size}};
    plan.total = size;
    return plan;
  }
  // Beyond four units size / 2 is at least two units, so the middle never touches the first range.
  // For 20481 bytes it is 10240 / 4096 * 4096 = 8192.
  const std::uint64_t middle = size / 2 / unit * unit;  // the whole unit holding byte size / 2
  const std::uint64_t last = unit * (plan.units - 2);
  plan.ranges.push_back({0, unit});
  // True at five units and at exactly six whole ones: 20480 bytes give middle 8192 and last 12288,
  // joined as 8192 to 20480.
  if (middle + unit == last) {
    plan.ranges.push_back({middle, size});
  } else {
    plan.ranges.push_back({middle, middle + unit});
    plan.ranges.push_back({last, size});
  }
  // Three units are whole and the last may be partial: 20481 bytes give 12288 + 1 = 12289.
  plan.total = 3 * unit + (plan.remainder != 0 ? plan.remainder : unit);
  return plan;
}

TipsHash hash_begin(std::uint64_t size) {
  TipsHash hash;
  hash.size = size;
  hash.start_tick = now_tick();
  hash.end_tick = hash.start_tick;
  return hash;
}

void hash_finish(TipsHash& hash) {
  hash.end_tick = now_tick();
  // The subtraction is unsigned and would wrap if the clock had gone back.
  hash.duration = hash.end_tick >= hash.start_tick ? hash.end_tick - hash.start_tick : 0;
  hash.state = HashState::done;
}

Result<TipsHash> tips_digest(int fd, std::uint64_t size) {
  const HashLabels labels = hash_labels();
  const TipsPlan plan = plan_tips(size, labels.tips_unit);
  TipsHash hash = hash_begin(size);

  const Data label = data_from_text(fmt::format("{}{}.", labels.tips_label, size));
  // The plan covers at most four units, so the sample held in memory stays within 16384 bytes
  // however big the file is.
  Bin input = bin_new(label.size() + plan.total);
  bin_add(input, label);
  for (const ByteRange& range : plan.ranges) {
    Result<Bytes> bytes = read_range(fd, range.start, range.end - range.start);
    if (!bytes) return failure(std::move(bytes.error()));
    bin_add(input, data_from_vec(std::move(*bytes)));
  }
  hash.digest = data_sha256(bin_data(input));
  // Counts file bytes only; the label is left out.
  hash.bytes_read = plan.total;
  hash_finish(hash);
  return hash;
}

}  // namespace plim
