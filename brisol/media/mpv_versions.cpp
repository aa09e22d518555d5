#include "brisol/media/mpv_versions.h"

#include <fmt/format.h>

#include "brisol/media/mpv_text.h"

namespace brisol {

std::string api_version_text(unsigned long version) {
  return fmt::format("{}.{}", (version >> 16) & 0xFFFFu, version & 0xFFFFu);
}

plim::Result<Versions> mpv_versions(const MpvApi& api) {
  const unsigned long version = api.client_api_version();
  mpv_handle* handle = api.create();
  if (handle == nullptr) return plim::failure("mpv_create answered null");
  const int result = api.initialize(handle);
  if (result < 0) {
    api.terminate_destroy(handle);
    return plim::failure("mpv_initialize: " + mpv_error_text(api, result));
  }
  Versions versions;
  versions.mpv = mpv_property_text(api, handle, "mpv-version");
  versions.ffmpeg = mpv_property_text(api, handle, "ffmpeg-version");
  versions.api = api_version_text(version);
  api.terminate_destroy(handle);
  return versions;
}

plim::Result<Versions> mpv_versions() {
  auto api = real_mpv();
  if (!api) return plim::failure(std::move(api.error()));
  return mpv_versions(**api);
}

}  // namespace brisol
