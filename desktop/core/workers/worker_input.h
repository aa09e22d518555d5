#pragma once
// A worker role's standard input, read in pieces of 8192 bytes: one line for
// the request, and then the rest to its end (the end being the stop, or the
// parent gone).

#include <string>

#include "plim/result.h"

namespace desktop {

class WorkerInput {
 public:
  // Up to and including the first line feed, or to the end of the input.
  plim::Result<std::string> line();
  // Reads and drops everything to the end; a read error counts as the end.
  void drain();

 private:
  plim::Result<bool> fill();
  std::string held_;
};

}  // namespace desktop
