#include "brisol/media/mpv_frame.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "brisol/media/media_source.h"
#include "brisol/media/mpv_load.h"
#include "brisol/media/mpv_text.h"

namespace brisol {
namespace {

void put_u32(char* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
}

// What the frame grab answered, its pixel format included when it says one.
struct GrabbedFrame {
  RawFrame frame;
  std::optional<std::string> format;
};

GrabbedFrame read_frame_map(const mpv_node& node) {
  GrabbedFrame grabbed;
  const mpv_node_list* list = node.u.list;
  if (list == nullptr) return grabbed;
  for (int i = 0; i < list->num; ++i) {
    if (list->keys == nullptr || list->keys[i] == nullptr) continue;
    const std::string_view key = list->keys[i];
    const mpv_node& value = list->values[i];
    if (value.format == MPV_FORMAT_INT64) {
      if (key == "w") grabbed.frame.w = value.u.int64;
      if (key == "h") grabbed.frame.h = value.u.int64;
      if (key == "stride") grabbed.frame.stride = value.u.int64;
    } else if (value.format == MPV_FORMAT_BYTE_ARRAY && key == "data") {
      if (value.u.ba != nullptr && value.u.ba->data != nullptr) {
        grabbed.frame.data = static_cast<const unsigned char*>(value.u.ba->data);
        grabbed.frame.size = value.u.ba->size;
      }
    } else if (value.format == MPV_FORMAT_STRING && key == "format" && value.u.string != nullptr) {
      grabbed.format = value.u.string;
    }
  }
  return grabbed;
}

// Workaround for libmpv before 0.37: its screenshot-raw takes no pixel
// format and always answers "bgr0". Ask for RGBA first; when the library
// refuses the parameter, ask without it and swap the bytes in the row copy.
// Can go once the oldest supported libmpv takes the format.
namespace libmpv_without_rgba_grab {

struct Grab {
  int result = 0;
  mpv_node node{};
  bool asked_rgba = true;
};

Grab grab(const MpvApi& api, mpv_handle* handle) {
  Grab g;
  const char* with_format[] = {"screenshot-raw", "video", "rgba", nullptr};
  g.result = api.command_ret(handle, with_format, &g.node);
  if (g.result == MPV_ERROR_INVALID_PARAMETER) {
    const char* without_format[] = {"screenshot-raw", "video", nullptr};
    g.node = mpv_node{};
    g.result = api.command_ret(handle, without_format, &g.node);
    g.asked_rgba = false;
  }
  return g;
}

plim::Result<PixelOrder> order_of(const Grab& g, const std::optional<std::string>& format) {
  if (g.asked_rgba || !format || *format == "rgba") return PixelOrder::Rgba;
  if (*format == "bgr0") return PixelOrder::Bgr0;
  return plim::failure(fmt::format("screenshot-raw answered pixels in {}, not rgba or bgr0", *format));
}

}  // namespace libmpv_without_rgba_grab

// The grab's reply; `shown_nothing` when the library has no frame on its
// output to give (it answers "error running command" then).
struct Grabbed {
  plim::Result<std::string> reply;
  bool shown_nothing = false;
};

Grabbed grab_frame(const MpvApi& api, mpv_handle* handle) {
  namespace compat = libmpv_without_rgba_grab;
  compat::Grab g = compat::grab(api, handle);
  if (g.result < 0)
    return {plim::failure("screenshot-raw: " + mpv_error_text(api, g.result)), g.result == MPV_ERROR_COMMAND};
  plim::Result<std::string> reply;
  if (g.node.format != MPV_FORMAT_NODE_MAP) {
    reply = plim::failure("screenshot-raw answered something other than a map");
  } else {
    const GrabbedFrame grabbed = read_frame_map(g.node);
    auto order = compat::order_of(g, grabbed.format);
    reply = order ? frame_reply(grabbed.frame, *order) : plim::failure(std::move(order.error()));
  }
  api.free_node_contents(&g.node);
  return {std::move(reply)};
}

// Transport streams (.ts, .m2ts, .mts) carry no index: the library's seek
// there lands on the packet nearest the time, keyframe or not, and the
// decoder shows nothing until the next keyframe. When the file ends before
// one comes (a time in the stream's last group of pictures, or a stream
// with few keyframes), no frame is ever shown. The frame is then asked of a
// new handle whose seek lands further back (hr-seek-demuxer-offset), from
// where the exact seek decodes forward to the time; all tries share one
// deadline.
constexpr double first_step_back = 2;

struct FrameTry {
  plim::Result<std::string> reply;
  bool no_frame = false;  // the file ended with no frame shown
};

// The frame grab, asked again while the library has shown no frame yet: the
// event the load waits for can come before the first frame reaches the
// output. Ends with the file, or with the deadline.
FrameTry grab_when_shown(const MpvApi& api, mpv_handle* handle, Deadline deadline) {
  for (;;) {
    Grabbed grabbed = grab_frame(api, handle);
    FrameTry tried{std::move(grabbed.reply)};
    if (!grabbed.shown_nothing) return tried;
    const double left = seconds_left(deadline);
    if (left <= 0) return tried;
    const mpv_event* event = api.wait_event(handle, std::min(left, 0.05));
    if (event != nullptr && event->event_id == MPV_EVENT_END_FILE) {
      tried.no_frame = true;
      return tried;
    }
  }
}

FrameTry frame_try(const MpvApi& api, const std::string& path, const OptionPairs& source,
                   const std::string& start, double back, Deadline deadline, double seconds) {
  OptionPairs options{{"aid", "no"},   {"sid", "no"},      {"vo", "null"},  {"pause", "yes"},
                      {"hwdec", "no"}, {"hr-seek", "yes"}, {"start", start}};
  if (back > 0) options.emplace_back("hr-seek-demuxer-offset", plain_decimal(back));
  options.insert(options.end(), source.begin(), source.end());
  auto handle = mpv_make(api, options);
  if (!handle) return {plim::failure(std::move(handle.error()))};
  const auto outcome =
      load_and_wait(api, *handle, path, deadline,
                    {MPV_EVENT_START_FILE, MPV_EVENT_FILE_LOADED, MPV_EVENT_PLAYBACK_RESTART});
  if (!std::holds_alternative<Loaded>(outcome)) {
    const auto* failed = std::get_if<LoadFailed>(&outcome);
    const bool opened = failed != nullptr && failed->opened;
    return {plim::failure(give_up(api, *handle, outcome, seconds)), opened};
  }
  FrameTry tried = grab_when_shown(api, *handle, deadline);
  api.terminate_destroy(*handle);
  return tried;
}

}  // namespace

plim::Result<std::string> frame_reply(const RawFrame& f, PixelOrder order) {
  const auto refused = [&] {
    return plim::failure(
        fmt::format("screenshot-raw answered a frame of {} by {} with a stride of {} in {} bytes", f.w, f.h,
                    f.stride, f.size));
  };
  constexpr std::int64_t u32_max = std::numeric_limits<std::uint32_t>::max();
  if (f.stride < 0 || f.w < 0 || f.h < 0 || f.w > u32_max || f.h > u32_max) return refused();
  if (f.w == 0 || f.h == 0) return refused();
  const auto w = static_cast<std::uint64_t>(f.w);
  const auto h = static_cast<std::uint64_t>(f.h);
  const auto stride = static_cast<std::uint64_t>(f.stride);
  const std::uint64_t row = 4 * w;  // w < 2^32, so no overflow
  std::uint64_t last_row_start = 0;
  std::uint64_t needed = 0;
  if (__builtin_mul_overflow(stride, h - 1, &last_row_start) ||
      __builtin_add_overflow(last_row_start, row, &needed)) {
    return refused();
  }
  if (stride < row || f.data == nullptr || f.size < needed) return refused();
  std::uint64_t pixels = 0;
  if (__builtin_mul_overflow(row, h, &pixels) || pixels > std::numeric_limits<std::uint64_t>::max() - 8) {
    return refused();
  }
  std::string reply;
  reply.resize_and_overwrite(static_cast<std::size_t>(8 + pixels), [&](char* out, std::size_t) {
    put_u32(out, static_cast<std::uint32_t>(w));
    put_u32(out + 4, static_cast<std::uint32_t>(h));
    for (std::uint64_t r = 0; r < h; ++r) {
      const unsigned char* in = f.data + r * stride;
      char* to = out + 8 + r * row;
      if (order == PixelOrder::Rgba) {
        std::memcpy(to, in, static_cast<std::size_t>(row));
      } else {
        for (std::uint64_t x = 0; x < row; x += 4) {
          to[x + 0] = static_cast<char>(in[x + 2]);
          to[x + 1] = static_cast<char>(in[x + 1]);
          to[x + 2] = static_cast<char>(in[x + 0]);
          to[x + 3] = static_cast<char>(0xFF);
        }
      }
    }
    return static_cast<std::size_t>(8 + pixels);
  });
  return reply;
}

plim::Result<std::string> frame_at(const MpvApi& api, const std::string& path, double at, double seconds) {
  if (!(at >= 0) || !std::isfinite(at)) {
    return plim::failure("media_frame: expected a time in seconds, zero or more: " + plain_decimal(at));
  }
  auto deadline = deadline_after(seconds);
  if (!deadline) return plim::failure(std::move(deadline.error()));
  const auto source = source_options(path);
  if (!source) return plim::failure(std::move(source.error()));
  const std::string start = plain_decimal(at == 0 ? 0.0 : at);
  // The first try seeks as the library does; each later one moves the seek
  // four times further back, the last from the start of the file.
  double back = 0;
  for (;;) {
    FrameTry tried = frame_try(api, path, *source, start, back, *deadline, seconds);
    if (!tried.no_frame || back >= at) return std::move(tried.reply);
    back = back == 0 ? first_step_back : back * 4;
  }
}

plim::Result<std::string> frame_at(const std::string& path, double at, double seconds) {
  auto api = real_mpv();
  if (!api) return plim::failure(std::move(api.error()));
  return frame_at(**api, path, at, seconds);
}

}  // namespace brisol
