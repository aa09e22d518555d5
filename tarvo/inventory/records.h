#pragma once
// The records of one inventory run: what it is asked to do (`Options`,
// `Request`), how far it has come (`Progress`), and the live state its
// threads share (`SharedProgress`).
//
// Request and Progress travel as single lines of compact JSON in member
// order (the request to a child worker, progress from it and from the
// command-line mode); Options comes from the page as a parsed JSON value.
// The readers answer the record or a message in one fixed style ("missing
// field `sha1`", "duplicate field `folder` at line 1 column 20"); nothing is
// ever partly read.
//
// Threads: a SharedProgress is shared by reference counting among the run,
// its entry in Inventories and the watchers of a worker. Its counters and
// stopped flag are separate atomics; only the path has a lock (the path
// lock), held for one copy or one replacement. Nothing relies on the
// counters agreeing with each other or with the path at any moment.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "plim/result.h"

namespace tarvo::inventory {

struct Options {
  bool sha1 = false;
  bool sha256 = false;
  bool blake3 = false;
  bool indent = false;
  std::vector<std::string> video;  // ".mp4", lower case, dot included
  bool sandbox = false;
  bool crash = false;  // test switches of the sandboxed worker
  bool hang = false;

  bool any_digest() const { return sha1 || sha256 || blake3; }
  friend bool operator==(const Options&, const Options&) = default;
};

struct Request {
  std::string folder;
  std::string output;
  Options options;
  friend bool operator==(const Request&, const Request&) = default;
};

struct Progress {
  std::uint64_t folders = 0;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  std::uint64_t size = 0;
  std::uint64_t read = 0;
  std::string path;
  bool stopped = false;
  friend bool operator==(const Progress&, const Progress&) = default;
};

// Called on the run's thread with no lock held; given a snapshot, never the
// SharedProgress itself.
using Reporter = std::function<void(const Progress&)>;

class SharedProgress {
 public:
  explicit SharedProgress(Reporter reporter = {}) : reporter_(std::move(reporter)) {}
  SharedProgress(const SharedProgress&) = delete;
  SharedProgress& operator=(const SharedProgress&) = delete;

  std::atomic<std::uint64_t> folders{0};
  std::atomic<std::uint64_t> files{0};
  std::atomic<std::uint64_t> bytes{0};
  std::atomic<std::uint64_t> size{0};
  std::atomic<std::uint64_t> read{0};
  std::atomic<bool> stopped{false};

  void set_path(std::string path);
  std::string path() const;

  bool is_stopped() const { return stopped.load(std::memory_order_relaxed); }
  void stop() { stopped.store(true); }

  // Calls the reporter, when there is one, with a fresh snapshot.
  void report() const;
  bool has_reporter() const { return static_cast<bool>(reporter_); }

 private:
  mutable std::mutex path_lock_;
  std::string path_;
  Reporter reporter_;
};

std::shared_ptr<SharedProgress> make_shared_progress(Reporter reporter = {});

// Counters first, then the path, then the stopped flag.
Progress progress_snapshot(const SharedProgress& progress);

// Compact JSON in member order, no line end. Every member is a number, a
// boolean, a text or a list of texts, so making the text cannot fail.
std::string progress_json(const Progress& progress);
std::string request_json(const Request& request);
std::string options_json(const Options& options);

// Writes the Progress line (its JSON and one line feed) with one write, or
// answers the system's error text.
plim::Result<void> print_progress(int fd, const Progress& progress);

// The readers. Text readers allow white space around the record and nothing
// else after it; their messages end with " at line L column C". The value
// reader takes the page's already parsed argument and has no position.
plim::Result<Request> request_from_text(std::string_view text);
plim::Result<Progress> progress_from_text(std::string_view text);
plim::Result<Options> options_from_text(std::string_view text);
plim::Result<Options> options_from_value(const nlohmann::json& value);

}  // namespace tarvo::inventory
