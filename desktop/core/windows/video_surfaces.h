#pragma once
// The video child windows of the process, and what their events carry.
//
// `VideoSurfaces` is the process-wide record of which window owns which video
// child window: an ordered list of (window label, window handle), at most one
// pair per label, behind its own lock taken for one search, append or
// removal at a time and released before any event is sent. The window
// module fills it on the main thread; its event handlers look labels up.
//
// The rest is what the window module's event handlers need that involves no
// display: the mouse's kinds in the order the page expects them, and the
// paths of a drop.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace desktop {

using VideoHandle = std::uint64_t;

struct VideoSurfaces {
  std::mutex lock;
  std::vector<std::pair<std::string, VideoHandle>> pairs;
};

VideoSurfaces& video_surfaces();

// Appends the window's surface (the caller has forgotten any earlier one).
void video_surfaces_add(VideoSurfaces& surfaces, const std::string& label, VideoHandle handle);

// Removes and answers the window's surface, if it has one.
std::optional<VideoHandle> video_surfaces_forget(VideoSurfaces& surfaces, const std::string& label);

// The window that owns a surface, if any does.
std::optional<std::string> video_surfaces_label(VideoSurfaces& surfaces, VideoHandle handle);

// The payload of "video-mouse": {"kind", "x", "y"} in this order.
std::string video_mouse_json(std::string_view kind, std::int32_t x, std::int32_t y);

// The payload of "video-drop": {"paths": [...]}.
std::string video_drop_json(const std::vector<std::string>& paths);

// A point of the surface in physical pixels as the page receives it: the
// logical position times the scale, each taken as a signed 16-bit number.
std::int32_t video_coordinate(double logical, int scale);

// Turns presses of the left button into "down" or "double" the way the page
// expects them: a press soon after and near the last one is "double" (a
// double click arrives as down, up, double, up), and the press after a
// "double" starts anew.
class ClickSequencer {
 public:
  ClickSequencer(std::uint32_t double_click_ms, int double_click_distance)
      : time_(double_click_ms), distance_(double_click_distance) {}

  // time: the event's time in milliseconds (wrapping); x, y: its position.
  std::string_view press(std::uint32_t time, std::int32_t x, std::int32_t y);

 private:
  std::uint32_t time_;
  int distance_;
  bool have_last_ = false;
  bool last_was_double_ = false;
  std::uint32_t last_time_ = 0;
  std::int32_t last_x_ = 0;
  std::int32_t last_y_ = 0;
};

// The local files of a text/uri-list, in its order: "file:" addresses with
// no host or "localhost", unescaped, as UTF-8 text (an invalid sequence
// becomes U+FFFD). Comments, other schemes and hosts, and addresses that
// escape a NUL or a slash are passed over.
std::vector<std::string> paths_from_uri_list(std::string_view uri_list);

}  // namespace desktop
