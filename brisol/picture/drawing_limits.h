#pragma once
// The bounds a drawing is drawn within, and the reasons a drawing past one
// is refused with. A drawing is a document that can embed any picture and
// multiply its own work without end, so it is drawn in a child process
// (drawing_child.h) that these bounds hold: the child's processor time for
// one drawing, the wall-clock time the parent waits for one answer, and the
// memory the child may take. Chosen from measurements of real drawings: the
// heaviest ordinary drawing met (100,000 paths, 3 MB) takes under 2 s of
// processor time and under 500 MB; a drawing of heavy filters takes 12 s or
// more, a chain of `<use>` minutes.
//
// Display-free: the numbers and texts only, for the parent, the child and
// the tests alike.

#include <cstdint>
#include <string>

namespace brisol {

struct DrawingLimits {
  std::uint64_t drawing_bytes = 4ull << 20;  // the largest drawing read at all
  std::uint32_t processor_seconds = 5;       // the child's processor time for one drawing
  std::uint32_t wall_seconds = 30;           // what the parent waits for one answer
  std::uint64_t memory_bytes = 1ull << 30;   // the child's data (heap and mappings of its own)
  std::uint32_t drawings_per_child = 64;     // a child is replaced after this many
  std::uint32_t idle_seconds = 30;           // a child waiting longer for work ends itself
};

inline constexpr DrawingLimits drawing_limits{};

// The processor time a child may use over its whole life: each drawing's own
// limit, and one more, so that no drawing it serves meets the total first.
constexpr std::uint64_t child_processor_seconds(const DrawingLimits& limits) {
  return std::uint64_t{limits.processor_seconds} * (limits.drawings_per_child + 1);
}

// The reasons, after "thumbnail: {path}: ".
std::string too_large_to_draw(std::uint64_t size, const DrawingLimits& limits = drawing_limits);
std::string took_too_long(std::uint32_t seconds);
std::string needed_too_much(const DrawingLimits& limits = drawing_limits);

}  // namespace brisol
