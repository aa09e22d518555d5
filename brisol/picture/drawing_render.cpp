/*
 * Reads a drawing with librsvg, tells its natural size and draws it through cairo into the
 * caller's buffer as straight RGBA. HeldDrawing::read comes first and yields the object that owns
 * the library's handle; the size can then be asked and the drawing drawn at any size within
 * bounds, as often as wanted. Failures of either library come back as a DrawingFault, whose kind
 * tells running out of memory from the rest.
 */
#include "brisol/picture/drawing_render.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "brisol/picture/rsvg_api.h"

namespace brisol {
namespace {

// Dereferences the loaded library without a check, so it must be known to be present before
// anything here is called.
const RsvgApi& api() { return **rsvg_library(); }

// The library says it ran out of memory in these words (its rendering
// errors, and cairo's).
bool tells_of_memory(std::string_view text) {
  return text.find("NoMemory") != std::string_view::npos ||
         text.find("out of memory") != std::string_view::npos;
}

// Takes over `error` and frees it. The message belongs to the error, so it is copied first; the
// fallback serves when there is none.
DrawingFault fault_of(GError* error, std::string_view fallback) {
  std::string text = error != nullptr && error->message != nullptr ? error->message : std::string(fallback);
  if (error != nullptr) api().g_error_free(error);
  const RefusalKind kind = tells_of_memory(text) ? RefusalKind::memory : RefusalKind::library;
  return {kind, std::move(text)};
}

// Rounds to whole pixels but keeps any positive side visible: 0.3 gives 1, 2.5 gives 3. Zero,
// negative and NaN sides give 0.
std::uint32_t pixel_side(double side) {
  if (!(side > 0)) return 0;  // also not a number
  const double rounded = std::round(side);
  // Converting a double that does not fit the integer type is undefined, so large sides stop here.
  if (rounded >= 4294967295.0) return 4294967295u;
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(rounded));
}

}  // namespace

struct HeldDrawing::Handle {
  RsvgHandle* handle = nullptr;
  ~Handle() {
    if (handle != nullptr) api().g_object_unref(handle);
  }
};

// The members below are defaulted here because unique_ptr needs the complete Handle to delete it.
// A moved-from HeldDrawing has no handle and must not be measured or drawn.
HeldDrawing::HeldDrawing(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
HeldDrawing::HeldDrawing(HeldDrawing&&) noexcept = default;
HeldDrawing& HeldDrawing::operator=(HeldDrawing&&) noexcept = default;
HeldDrawing::~HeldDrawing() = default;

std::expected<HeldDrawing, DrawingFault> HeldDrawing::read(std::span<const std::uint8_t> bytes) {
  // Made before the library is called, so the handle has an owner on every way out; its destructor
  // allows for a handle still null.
  auto held = std::make_unique<Handle>();
  GError* error = nullptr;
  held->handle = api().rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error);
  if (held->handle == nullptr) return std::unexpected(fault_of(error, "the drawing could not be read"));
  if (error != nullptr) api().g_error_free(error);
  // Set before any size is asked for, as it decides how physical units turn into pixels: one inch
  // is 96.
  api().rsvg_handle_set_dpi(held->handle, 96);
  return HeldDrawing(std::move(held));
}

PictureSize HeldDrawing::natural_size() const {
  double width = 0;
  double height = 0;
  if (api().rsvg_handle_get_intrinsic_size_in_pixels(handle_->handle, &width, &height)) {
    return {pixel_side(width), pixel_side(height)};
  }
  gboolean has_width = FALSE;
  gboolean has_height = FALSE;
  gboolean has_viewbox = FALSE;
  RsvgLength length_width{};
  RsvgLength length_height{};
  RsvgRectangle viewbox{};
  api().rsvg_handle_get_intrinsic_dimensions(handle_->handle, &has_width, &length_width, &has_height,
                                             &length_height, &has_viewbox, &viewbox);
  // With no size in pixels, the viewBox serves as one: "0 0 24 24" gives 24 by 24.
  if (has_viewbox) return {pixel_side(viewbox.width), pixel_side(viewbox.height)};
  return sizeless_drawing;
}

std::expected<void, DrawingFault> HeldDrawing::draw(PictureSize size, std::span<std::uint8_t> into) const {
  if (size.width == 0 || size.height == 0 || size.width > 32767 || size.height > 32767 ||
      into.size() != std::uint64_t{size.width} * size.height * 4) {
    // cairo draws no side past 32767 pixels.
    return std::unexpected(DrawingFault{RefusalKind::library, "no surface can be made at that size"});
  }
  // Cairo paints over what is already there, so old contents would show through wherever the
  // drawing is transparent.
  std::fill(into.begin(), into.end(), std::uint8_t{0});
  const int width = static_cast<int>(size.width);
  const int height = static_cast<int>(size.height);
  // The surface draws straight into `into`, with rows of width * 4 bytes and no padding, and must
  // be gone before the buffer is.
  cairo_surface_t* surface =
      api().cairo_image_surface_create_for_data(into.data(), CAIRO_FORMAT_ARGB32, width, height, width * 4);
  // Cairo reports failure through a surface in an error state, not a null one, and that surface
  // still has to be released.
  if (const cairo_status_t status = api().cairo_surface_status(surface); status != CAIRO_STATUS_SUCCESS) {
    api().cairo_surface_destroy(surface);
    const RefusalKind kind = status == CAIRO_STATUS_NO_MEMORY ? RefusalKind::memory : RefusalKind::library;
    return std::unexpected(DrawingFault{kind, "no surface can be made at that size"});
  }
  cairo_t* cr = api().cairo_create(surface);
  const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
  GError* error = nullptr;
  const bool drawn = api().rsvg_handle_render_document(handle_->handle, cr, &viewport, &error) != FALSE;
  // Asked before the context is destroyed; everything is then released ahead of the first return,
  // so no outcome leaks.
  const cairo_status_t status = api().cairo_status(cr);
  api().cairo_destroy(cr);
  api().cairo_surface_flush(surface);
  api().cairo_surface_destroy(surface);
  if (!drawn) return std::unexpected(fault_of(error, "the drawing could not be drawn"));
  if (error != nullptr) api().g_error_free(error);
  // The context can have run out of memory even though the render call reported success.
  if (status == CAIRO_STATUS_NO_MEMORY)
    return std::unexpected(DrawingFault{RefusalKind::memory, "out of memory"});
  straighten_pixels(into);
  return {};
}

// Turns cairo's premultiplied pixels into straight RGBA in place. It must run just once on a
// buffer: a second pass would swap red and blue back and divide by alpha again.
void straighten_pixels(std::span<std::uint8_t> pixels) {
  for (std::size_t at = 0; at + 4 <= pixels.size(); at += 4) {
    // One native 32-bit word: alpha in the top byte, then red, green, blue.
    const std::uint32_t word = std::uint32_t{pixels[at]} | (std::uint32_t{pixels[at + 1]} << 8) |
                               (std::uint32_t{pixels[at + 2]} << 16) | (std::uint32_t{pixels[at + 3]} << 24);
    const std::uint32_t alpha = word >> 24;
    // Divides by alpha, rounding to nearest: a channel of 64 under alpha 128 gives (16320 + 64) /
    // 128 = 128. Alpha 0 is answered first to avoid dividing by it, and the cap holds a channel
    // larger than its alpha to 255.
    const auto straight = [alpha](std::uint32_t channel) {
      if (alpha == 0) return std::uint8_t{0};
      return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (channel * 255 + alpha / 2) / alpha));
    };
    // These writes cover the bytes the word was read from, so the whole word has to be loaded
    // beforehand.
    pixels[at] = straight((word >> 16) & 0xFF);
    pixels[at + 1] = straight((word >> 8) & 0xFF);
    pixels[at + 2] = straight(word & 0xFF);
    pixels[at + 3] = static_cast<std::uint8_t>(alpha);
  }
}

}  // namespace brisol
