#pragma once
// One decoded video frame as RGBA pixels, within a deadline.
//
// The reply (raw bytes, little-endian): width u32, height u32, then the
// pixels, 4 bytes each, rows top to bottom with no padding.

#include <cstdint>
#include <string>

#include "brisol/media/mpv_api.h"
#include "plim/result.h"

namespace brisol {

// How the library's bytes hold a pixel.
enum class PixelOrder {
  Rgba,  // as the reply wants them
  Bgr0,  // blue, green, red, unused: swapped into RGBA with an opaque alpha
};

// A frame as the library answered it; what it did not say counts as 0.
struct RawFrame {
  std::int64_t w = 0;
  std::int64_t h = 0;
  std::int64_t stride = 0;
  const unsigned char* data = nullptr;
  std::uint64_t size = 0;
};

// The reply for a frame, each row copied once without the row padding; or
// "screenshot-raw answered a frame of {} by {} with a stride of {} in {} bytes"
// when the size, stride and data do not fit together.
plim::Result<std::string> frame_reply(const RawFrame& frame, PixelOrder order);

// The frame shown `at` seconds from the start.
plim::Result<std::string> frame_at(const MpvApi& api, const std::string& path, double at, double seconds);
// The same with the real library.
plim::Result<std::string> frame_at(const std::string& path, double at, double seconds);

}  // namespace brisol
