#pragma once
// The media probe: a file's running time, container format and tracks, each
// the library's own text (empty when it has none), within a deadline.

#include <string>

#include "brisol/media/mpv_api.h"
#include "plim/result.h"

namespace brisol {

struct Probe {
  std::string duration;  // seconds, as the library writes them
  std::string format;    // "file-format"
  std::string tracks;    // the library's JSON text of its track list
};

plim::Result<Probe> mpv_probe(const MpvApi& api, const std::string& path, double seconds);
// The same with the real library.
plim::Result<Probe> mpv_probe(const std::string& path, double seconds);

}  // namespace brisol
