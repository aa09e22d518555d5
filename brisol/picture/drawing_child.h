#pragma once
// Drawings drawn apart from the window's process: each is handed, as bytes,
// to a drawing child (drawing_child_main.h) that draws it inside its fence
// and within the drawing limits (drawing_limits.h), so that a drawing that
// embeds a hostile picture, multiplies its own elements or asks for any
// amount of work ends or holds only that child. The window's process never
// parses a drawing.
//
// A child that drew well is kept for the next drawing (starting one costs
// more than drawing an icon); one that failed in any way is ended, and the
// next drawing gets a new one. Children are started from one lasting
// thread, so that they die with this process and with nothing less.
//
// Threads: any thread may draw, and drawings run in parallel, each with a
// child of its own; the kept children are behind one lock, taken for one
// short step. Failures are texts "thumbnail: {path}: {reason}".

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "brisol/picture/drawing_limits.h"
#include "brisol/picture/fit.h"
#include "brisol/picture/thumbnail.h"
#include "plim/result.h"

namespace brisol {

struct KeptDrawingChild;

class DrawingChildren {
 public:
  // `program` is started with drawing_child_argument and the limits.
  DrawingChildren(std::string program, DrawingLimits limits = drawing_limits);
  ~DrawingChildren();
  DrawingChildren(const DrawingChildren&) = delete;
  DrawingChildren& operator=(const DrawingChildren&) = delete;

  // Draws `drawing` at the size `choose` gives for its natural size, refused
  // when those pixels would need more than half of `total_memory`.
  plim::Result<Picture> draw(const std::string& path, std::span<const std::uint8_t> drawing,
                             const SizeChooser& choose, std::uint64_t total_memory);

  const DrawingLimits& limits() const { return limits_; }
  std::size_t started() const;  // children started so far
  std::size_t kept() const;     // children waiting for a drawing now

 private:
  std::unique_ptr<KeptDrawingChild> checkout(std::string& failure);
  void checkin(std::unique_ptr<KeptDrawingChild> child);

  std::string program_;
  DrawingLimits limits_;
  mutable std::mutex lock_;
  std::vector<std::unique_ptr<KeptDrawingChild>> idle_;
  std::size_t started_ = 0;
};

// The children of this process's thumbnail commands: this executable's own
// drawing role once the program has said it has one, else the program a
// test named; none before either.
DrawingChildren* process_drawing_children();
void this_program_draws_in_its_child();
void draw_drawings_with(const std::string& program);

}  // namespace brisol
