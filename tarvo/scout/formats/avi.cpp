// AVI files (RIFF form "AVI "): the main header of the header list, and the
// OpenDML frame count where one is given.
#include <limits>

#include "tarvo/scout/formats/readers.h"
#include "tarvo/scout/formats/riff_walk.h"
#include "tarvo/scout/formats/running_time.h"

namespace tarvo::scout {
namespace {

Read<std::uint32_t> u32_at(Slices& s, std::uint64_t base, std::uint64_t plus) {
  const auto at = offset_sum(base, plus);
  if (!at) return Outcome::overflow();
  return read_u32le(s, *at);
}

// The OpenDML total, which outgrows the main header's 32-bit count in files
// over 1 GB; none where it is missing, unreadable or 0.
std::optional<std::uint32_t> extended_frames(Slices& s, const RiffRange& header_list) {
  const auto odml = walk_riff_lists(s, header_list.begin, header_list.end, "odml");
  if (!odml) return std::nullopt;
  const auto dmlh = find_riff_chunk(s, odml->begin, odml->end, "dmlh");
  if (!dmlh) return std::nullopt;
  const auto frames = read_u32le(s, dmlh->data);
  if (!frames || *frames == 0) return std::nullopt;
  return *frames;
}

}  // namespace

Outcome parse_avi(Slices& s, Tip& tip) {
  tip.format = "avi";
  tip.kind = "video";
  // The RIFF size is not trusted: the walk goes on to the file's end.
  const auto header_list = walk_riff_lists(s, 12, std::numeric_limits<std::uint64_t>::max(), "hdrl");
  if (!header_list) return header_list.error();
  const auto main = find_riff_chunk(s, header_list->begin, header_list->end, "avih");
  if (!main) return main.error();
  const std::uint64_t d = main->data;
  const auto period = u32_at(s, d, 0);
  if (!period) return period.error();
  const auto main_frames = u32_at(s, d, 16);
  if (!main_frames) return main_frames.error();
  const auto width = u32_at(s, d, 32);
  if (!width) return width.error();
  const auto height = u32_at(s, d, 36);
  if (!height) return height.error();

  const std::uint32_t frames = extended_frames(s, *header_list).value_or(*main_frames);
  if (*period != 0 && frames != 0) {
    set_seconds(tip, static_cast<double>(frames) * static_cast<double>(*period) / 1000000);
  }
  if (*width == 0 || *height == 0) return Outcome::malformed("no size in the main header");
  tip.raster = {*width, *height};
  return Outcome::parsed();
}

}  // namespace tarvo::scout
