#pragma once
// The media library's versions: its own, its client interface's ("2.0") and
// the FFmpeg it was built with.

#include <string>

#include "brisol/media/mpv_api.h"
#include "plim/result.h"

namespace brisol {

struct Versions {
  std::string mpv;
  std::string api;
  std::string ffmpeg;
};

// "{upper 16 bits}.{lower 16 bits}" of a client interface version.
std::string api_version_text(unsigned long version);

plim::Result<Versions> mpv_versions(const MpvApi& api);
// The same with the real library.
plim::Result<Versions> mpv_versions();

}  // namespace brisol
