#include "tarvo/inventory/whole_file_digests.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "plim/data.h"
#include "plim/digests.h"
#include "plim/os_error.h"

namespace tarvo::inventory {
namespace {

using Hasher = std::variant<plim::Sha1Hasher, plim::Sha256Hasher, plim::Blake3Hasher>;

// Pieces smaller than this are not worth handing to other threads.
constexpr std::size_t threaded_piece = 65536;

void feed(Hasher& hasher, std::span<const std::uint8_t> piece) {
  std::visit([&](auto& h) { h.update(piece); }, hasher);
}

// The threads that digest a piece beside the calling thread, one for each
// digest but the last, which the caller feeds itself. They wait between
// pieces and end with the crew.
class DigestCrew {
 public:
  DigestCrew() = default;
  DigestCrew(const DigestCrew&) = delete;
  DigestCrew& operator=(const DigestCrew&) = delete;
  ~DigestCrew() {
    {
      std::lock_guard hold(lock_);
      ending_ = true;
    }
    wake_.notify_all();
  }  // the threads, destroyed first, are joined

  // A thread for every hasher given; they outlive none of them.
  plim::Result<void> start(std::span<Hasher> hashers) {
    try {
      for (Hasher& hasher : hashers) threads_.emplace_back([this, &hasher] { work(hasher); });
    } catch (const std::system_error& error) {
      return plim::failure(std::string("failed to spawn thread: ") + error.what());
    }
    return {};
  }

  bool started() const { return !threads_.empty(); }

  // Hands `piece` to every thread, feeds `own` with it here, and returns
  // once every thread is done with it.
  void digest(std::span<const std::uint8_t> piece, Hasher& own) {
    {
      std::lock_guard hold(lock_);
      piece_ = piece;
      busy_ = threads_.size();
      ++round_;
    }
    wake_.notify_all();
    feed(own, piece);
    std::unique_lock hold(lock_);
    done_.wait(hold, [this] { return busy_ == 0; });
  }

 private:
  void work(Hasher& hasher) {
    std::uint64_t seen = 0;
    std::unique_lock hold(lock_);
    for (;;) {
      wake_.wait(hold, [&] { return ending_ || round_ != seen; });
      if (ending_) return;
      seen = round_;
      const auto piece = piece_;
      hold.unlock();
      feed(hasher, piece);
      hold.lock();
      if (--busy_ == 0) done_.notify_one();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_, done_;
  std::span<const std::uint8_t> piece_;
  std::uint64_t round_ = 0;
  std::size_t busy_ = 0;
  bool ending_ = false;
  std::vector<std::jthread> threads_;  // last: joined before the rest is destroyed
};

plim::Result<std::size_t> read_some(int fd, std::span<std::uint8_t> into) {
  for (;;) {
    const ssize_t n = ::read(fd, into.data(), into.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return plim::failure(plim::last_os_error_text());
  }
}

}  // namespace

plim::Result<nlohmann::json> whole_file_digests(int fd, std::uint64_t size, SharedProgress& progress,
                                                const Options& options, std::span<std::uint8_t> buffer) {
  if (::lseek(fd, 0, SEEK_SET) < 0) return plim::failure(plim::last_os_error_text());
  // Read once from start to end: the system may read ahead further (advice
  // only; nothing depends on it being taken).
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::vector<Hasher> hashers;
  if (options.sha1) hashers.emplace_back(plim::sha1_new());
  if (options.sha256) hashers.emplace_back(plim::sha256_new());
  if (options.blake3) hashers.emplace_back(plim::blake3_new());
  std::uint64_t total = 0;
  {
    DigestCrew crew;  // ends before the hashers are finished
    while (!progress.is_stopped()) {
      auto n = read_some(fd, buffer);
      if (!n) return plim::failure(std::move(n.error()));
      if (*n == 0) break;
      const auto piece = buffer.first(*n);
      if (*n >= threaded_piece && hashers.size() >= 2) {
        if (!crew.started()) {
          if (auto started = crew.start(std::span(hashers).first(hashers.size() - 1)); !started) {
            return plim::failure(std::move(started.error()));
          }
        }
        crew.digest(piece, hashers.back());
      } else {
        for (auto& h : hashers) feed(h, piece);
      }
      total += *n;
      progress.read = total;
      progress.bytes += *n;
      progress.report();
    }
  }
  if (total != size && !progress.is_stopped()) {
    return plim::failure(fmt::format("the file was {} bytes when opened and {} when read", size, total));
  }
  nlohmann::json hash = nlohmann::json::object();
  for (auto& h : hashers) {
    if (auto* sha1 = std::get_if<plim::Sha1Hasher>(&h)) {
      hash["sha1"] = plim::data_base16(plim::sha1_finish(std::move(*sha1)));
    } else if (auto* sha256 = std::get_if<plim::Sha256Hasher>(&h)) {
      hash["sha256"] = plim::data_base32(plim::sha256_finish(std::move(*sha256)));
    } else if (auto* blake3 = std::get_if<plim::Blake3Hasher>(&h)) {
      hash["blake3"] = plim::data_base32(plim::blake3_finish(std::move(*blake3)));
    }
  }
  return hash;
}

}  // namespace tarvo::inventory
