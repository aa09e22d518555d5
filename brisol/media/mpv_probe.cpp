/*
 * Loads one file into a library handle of its own, copies three properties out as text and
 * destroys the handle. The time limit and the source's options are settled first, so a refusal
 * there costs no handle. The clock starts before the handle is made, so making it uses up part of
 * the time.
 */
#include "brisol/media/mpv_probe.h"

#include "brisol/media/media_source.h"
#include "brisol/media/mpv_load.h"
#include "brisol/media/mpv_text.h"

namespace brisol {

plim::Result<Probe> mpv_probe(const MpvApi& api, const std::string& path, double seconds) {
  auto deadline = deadline_after(seconds);
  if (!deadline) return plim::failure(std::move(deadline.error()));
  auto source = source_options(path);
  if (!source) return plim::failure(std::move(source.error()));
  OptionPairs options{{"track-auto-selection", "no"}};
  options.insert(options.end(), source->begin(), source->end());
  auto handle = mpv_make(api, options);
  if (!handle) return plim::failure(std::move(handle.error()));
  const auto outcome =
      load_and_wait(api, *handle, path, *deadline, {MPV_EVENT_START_FILE, MPV_EVENT_FILE_LOADED});
  // give_up takes the handle over, perhaps on another thread, so it must not be used or destroyed
  // here afterwards.
  if (!std::holds_alternative<Loaded>(outcome)) return plim::failure(give_up(api, *handle, outcome, seconds));
  Probe probe;
  probe.duration = mpv_property_text(api, *handle, "duration");
  probe.format = mpv_property_text(api, *handle, "file-format");
  probe.tracks = mpv_property_text(api, *handle, "track-list");
  api.terminate_destroy(*handle);
  return probe;
}

plim::Result<Probe> mpv_probe(const std::string& path, double seconds) {
  auto api = real_mpv();
  if (!api) return plim::failure(std::move(api.error()));
  return mpv_probe(**api, path, seconds);
}

}  // namespace brisol
