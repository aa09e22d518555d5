#pragma once
// The scout's entry points: one file, from its open descriptor or its path.
//
// `scout_file` reads the tip (the first 65,536 bytes) into a fresh
// zero-filled buffer, lets the recogniser parse it, and when the recogniser
// asks, reads exactly one further window at the offset asked and parses
// again from the start with both; the first Tip is then dropped whole. At
// most two reads of 65,536 bytes whatever the file's size. Nothing in the
// file's content fails it: only a failed read or seek does, answered as the
// system's error text ("Input/output error (os error 5)").
//
// Runs on any thread; calls share nothing. The caller owns the descriptor:
// it is read and seeked, left where the last read ended, never closed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "plim/result.h"
#include "tarvo/scout/tip.h"

namespace tarvo::scout {

// Where the scout's bytes come from: a file read from its current position.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `n` bytes into `into`; 0 at the end. A failure is the system's text.
  virtual plim::Result<std::size_t> read(std::uint8_t* into, std::size_t n) = 0;
  // Moves to an offset counted from the file's start.
  virtual plim::Result<void> seek(std::uint64_t offset) = 0;
};

// A file descriptor as a ByteSource (interrupted calls are retried).
class DescriptorSource : public ByteSource {
 public:
  explicit DescriptorSource(int fd) : fd_(fd) {}
  plim::Result<std::size_t> read(std::uint8_t* into, std::size_t n) override;
  plim::Result<void> seek(std::uint64_t offset) override;

 private:
  int fd_;
};

plim::Result<Tip> scout_source(ByteSource& source, std::uint64_t size);
plim::Result<Tip> scout_file(int fd, std::uint64_t size);

// The scout_tip command's work: the path's target must be a regular file
// (links are followed; folders, FIFOs, sockets and devices are refused before
// anything is opened). Failures: "scout: not a regular file: " + path, or
// "scout: " + path + ": " + the system's error text.
plim::Result<Tip> scout_path(const std::string& path);

}  // namespace tarvo::scout
