#include "brisol/picture/thumbnail.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "brisol/picture/bmp.h"
#include "brisol/picture/drawing_child.h"
#include "brisol/picture/drawing_limits.h"
#include "brisol/picture/drawing_prolog.h"
#include "brisol/picture/byte_source.h"
#include "brisol/picture/imaging_failure.h"
#include "brisol/picture/jpeg_rows.h"
#include "brisol/picture/orientation.h"
#include "brisol/picture/picture_format.h"
#include "brisol/picture/vips_api.h"
#include "plim/tick_text.h"
#include "plim/unique_fd.h"

namespace brisol {
namespace {

// The loaded library: thumbnail() loads it before any step runs.
const VipsApi& api() { return **vips_library(); }

// The library's pending messages, taken and cleared.
std::string library_messages() {
  std::string text;
  if (char* copy = api().vips_error_buffer_copy()) {
    text = copy;
    api().g_free(copy);
  }
  return text;
}

struct Unref {
  void operator()(void* object) const {
    if (object != nullptr) api().g_object_unref(object);
  }
};
using Image = std::unique_ptr<VipsImage, Unref>;
using Source = std::unique_ptr<VipsSource, Unref>;

struct Decoding {
  const std::string& path;

  std::unexpected<std::string> fail(const ImagingFailure& failure) const {
    return plim::failure(imaging_failure_text(path, failure));
  }
  std::unexpected<std::string> library_fail(ImagingCode code) const {
    return fail(library_imaging_failure(code, path, library_messages()));
  }
};

std::uint64_t pixel_bytes(std::uint32_t width, std::uint32_t height) {
  const std::uint64_t area = std::uint64_t{width} * height;  // below 2^64
  return area > UINT64_MAX / 4 ? UINT64_MAX : area * 4;
}

// The largest reduced-size decode of a JPEG that still holds the target.
// The library's reduced picture has its sides rounded down, and a side
// rounded down to nothing ends the process (an assertion inside it): a
// picture a few pixels thin must never be shrunk past its thin side (as
// long as the library, 8.14 here, does not refuse such a shrink itself).
int jpeg_shrink(std::uint32_t w, std::uint32_t h, std::uint32_t dw, std::uint32_t dh) {
  for (std::uint32_t n : {8u, 4u, 2u}) {
    if (w / n >= dw && h / n >= dh) return static_cast<int>(n);
  }
  return 1;
}

Source source_of(int fd) {
  ::lseek(fd, 0, SEEK_SET);  // sources share the descriptor's position
  return Source(api().vips_source_new_from_descriptor(fd));
}

// How much of a picture the library must find before it draws one: all of
// it, or as much as the file holds (a picture cut short then ends in the
// format's fill: grey for JPEG, black or clear for PNG). Pictures are drawn
// as far as their bytes go, as an interrupted card copy leaves a
// photograph; the strict reading only tells a picture of one colour from
// one with no pixels past its header. It is never trusted to draw alone: a
// fault it meets in the picture's last strip can be lost between the
// library's threads, and the call then succeeds with those rows unwritten.
enum class Reading { whole, as_far_as_it_goes };

// The stored picture as the library's lazy image: read in order, top to bottom.
Image load(PictureFormat format, VipsSource* source, int shrink, Reading reading = Reading::whole) {
  const VipsFailOn fail_on = reading == Reading::whole ? VIPS_FAIL_ON_TRUNCATED : VIPS_FAIL_ON_NONE;
  VipsImage* out = nullptr;
  int failed = -1;
  switch (format) {
    case PictureFormat::jpeg:
      failed = api().vips_jpegload_source(source, &out, "shrink", shrink, "fail_on", fail_on, "access",
                                          VIPS_ACCESS_SEQUENTIAL, nullptr);
      break;
    case PictureFormat::png:
      failed = api().vips_pngload_source(source, &out, "fail_on", fail_on, "access", VIPS_ACCESS_SEQUENTIAL,
                                         nullptr);
      break;
    case PictureFormat::tiff:
      failed = api().vips_tiffload_source(source, &out, "fail_on", fail_on, "access", VIPS_ACCESS_SEQUENTIAL,
                                          nullptr);
      break;
    default:
      break;
  }
  if (failed != 0) {
    if (out != nullptr) api().g_object_unref(out);
    return nullptr;
  }
  return Image(out);
}

// Each step below answers the next image, or null with the library's error pending.
// `out` is taken by reference: it is read only after the call that fills it.
Image step(int failed, VipsImage*& out) {
  if (failed != 0) {
    if (out != nullptr) api().g_object_unref(out);
    return nullptr;
  }
  return Image(out);
}

Image resized(VipsImage* in, std::uint32_t dw, std::uint32_t dh) {
  const double hscale = static_cast<double>(dw) / in->Xsize;
  const double vscale = static_cast<double>(dh) / in->Ysize;
  Image out;
  VipsImage* next = nullptr;
  if (api().vips_image_hasalpha(in)) {
    // Scale premultiplied so transparent pixels lend no colour to their neighbours.
    Image pre = step(api().vips_premultiply(in, &next, nullptr), next);
    if (!pre) return nullptr;
    Image scaled = step(api().vips_resize(pre.get(), &next, hscale, "vscale", vscale, nullptr), next);
    if (!scaled) return nullptr;
    Image straight = step(api().vips_unpremultiply(scaled.get(), &next, nullptr), next);
    if (!straight) return nullptr;
    out = step(api().vips_cast(straight.get(), &next, in->BandFmt, nullptr), next);
  } else {
    out = step(api().vips_resize(in, &next, hscale, "vscale", vscale, nullptr), next);
  }
  if (!out) return nullptr;
  // The scaler rounds its output size; hold it to exactly the target.
  if (out->Xsize != static_cast<int>(dw) || out->Ysize != static_cast<int>(dh)) {
    out = step(api().vips_gravity(out.get(), &next, VIPS_COMPASS_DIRECTION_NORTH_WEST, static_cast<int>(dw),
                                  static_cast<int>(dh), "extend", VIPS_EXTEND_COPY, nullptr),
               next);
  }
  return out;
}

Image upright(VipsImage* in, int orientation) {
  VipsImage* next = nullptr;
  switch (orientation) {
    case 2:
      return step(api().vips_flip(in, &next, VIPS_DIRECTION_HORIZONTAL, nullptr), next);
    case 3:
      return step(api().vips_rot(in, &next, VIPS_ANGLE_D180, nullptr), next);
    case 4:
      return step(api().vips_flip(in, &next, VIPS_DIRECTION_VERTICAL, nullptr), next);
    case 5:
    case 7: {  // the transpose and the transverse: a quarter turn, then a mirror
      Image turned =
          step(api().vips_rot(in, &next, orientation == 5 ? VIPS_ANGLE_D90 : VIPS_ANGLE_D270, nullptr), next);
      if (!turned) return nullptr;
      return step(api().vips_flip(turned.get(), &next, VIPS_DIRECTION_HORIZONTAL, nullptr), next);
    }
    case 6:
      return step(api().vips_rot(in, &next, VIPS_ANGLE_D90, nullptr), next);
    case 8:
      return step(api().vips_rot(in, &next, VIPS_ANGLE_D270, nullptr), next);
    default:
      (api().g_object_ref)(in);  // (parenthesised: glib makes the name a macro)
      return Image(in);
  }
}

// The embedded profile to sRGB; a profile that makes no transform leaves the
// picture as it is.
Image colour_managed(Image in) {
  if (api().vips_image_get_typeof(in.get(), VIPS_META_ICC_NAME) == 0) return in;
  VipsImage* next = nullptr;
  Image out = step(api().vips_icc_transform(in.get(), &next, "srgb", "embedded", TRUE, nullptr), next);
  if (out) return out;
  library_messages();  // not a failure of the decode: dropped
  return in;
}

// CMYK without a profile to read it by, converted as the plain formula has
// it: each of R, G, B is (1 - C, M or Y) x (1 - K). (The library would assume
// a press profile, which shifts colours that were never printed.)
Image cmyk_without_profile(Image in) {
  const double top = in->BandFmt == VIPS_FORMAT_USHORT ? 65535 : 255;
  VipsImage* next = nullptr;
  Image cmy = step(api().vips_extract_band(in.get(), &next, 0, "n", 3, nullptr), next);
  Image k = cmy ? step(api().vips_extract_band(in.get(), &next, 3, nullptr), next) : nullptr;
  if (!k) return nullptr;
  Image light = step(api().vips_linear1(cmy.get(), &next, -1 / top, 1, nullptr), next);  // 1 - C, M, Y
  Image dark =
      light ? step(api().vips_linear1(k.get(), &next, -1, top, nullptr), next) : nullptr;  // (1 - K) x top
  Image product = dark ? step(api().vips_multiply(light.get(), dark.get(), &next, nullptr), next) : nullptr;
  Image rounded = product
                      ? step(api().vips_round(product.get(), &next, VIPS_OPERATION_ROUND_RINT, nullptr), next)
                      : nullptr;
  Image rgb = rounded ? step(api().vips_cast(rounded.get(), &next, in->BandFmt, nullptr), next) : nullptr;
  if (!rgb) return nullptr;
  rgb->Type = in->BandFmt == VIPS_FORMAT_USHORT ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB;
  if (in->Bands < 5) return rgb;
  Image alpha = step(api().vips_extract_band(in.get(), &next, 4, nullptr), next);
  if (!alpha) return nullptr;
  Image joined = step(api().vips_bandjoin2(rgb.get(), alpha.get(), &next, nullptr), next);
  if (joined) joined->Type = rgb->Type;
  return joined;
}

// sRGB, 8 bits, four bands: R, G, B, A.
Image rgba(Image in) {
  VipsImage* next = nullptr;
  if (in->Type == VIPS_INTERPRETATION_CMYK && in->Bands >= 4) {
    in = cmyk_without_profile(std::move(in));
    if (!in) return nullptr;
  }
  Image out = step(api().vips_colourspace(in.get(), &next, VIPS_INTERPRETATION_sRGB, nullptr), next);
  if (!out) return nullptr;
  if (out->BandFmt != VIPS_FORMAT_UCHAR) {
    out = step(api().vips_cast(out.get(), &next, VIPS_FORMAT_UCHAR, nullptr), next);
    if (!out) return nullptr;
  }
  if (out->Bands > 4) {
    out = step(api().vips_extract_band(out.get(), &next, 0, "n", 4, nullptr), next);
  } else if (out->Bands == 3) {
    out = step(api().vips_bandjoin_const1(out.get(), &next, 255, nullptr), next);
  } else if (out->Bands < 3) {  // grey the library did not widen: grey, grey, grey, then alpha
    Image grey = step(api().vips_extract_band(out.get(), &next, 0, nullptr), next);
    if (!grey) return nullptr;
    std::array<VipsImage*, 4> bands{grey.get(), grey.get(), grey.get(), nullptr};
    Image alpha;
    if (out->Bands == 2) {
      alpha = step(api().vips_extract_band(out.get(), &next, 1, nullptr), next);
      if (!alpha) return nullptr;
      bands[3] = alpha.get();
      out = step(api().vips_bandjoin(bands.data(), &next, 4, nullptr), next);
    } else {
      Image three = step(api().vips_bandjoin(bands.data(), &next, 3, nullptr), next);
      if (!three) return nullptr;
      out = step(api().vips_bandjoin_const1(three.get(), &next, 255, nullptr), next);
    }
  }
  return out;
}

// A bitmap's pixels, decoded whole by our reader, as the library's image.
plim::Result<Image> bitmap_image(ByteSource& file, const BmpLayout& layout, const Decoding& decoding,
                                 std::shared_ptr<std::vector<std::uint8_t>>& keep) {
  try {
    keep = std::make_shared<std::vector<std::uint8_t>>();
    auto read = bmp_pixels(file, layout, *keep);
    if (!read) return decoding.fail({read.error(), ImagingCode::bad_image});
  } catch (const std::bad_alloc&) {
    return decoding.fail(os_imaging_failure(ENOMEM));
  }
  const int bands = layout.alpha ? 4 : 3;
  VipsImage* image =
      api().vips_image_new_from_memory(keep->data(), keep->size(), static_cast<int>(layout.width),
                                       static_cast<int>(layout.height), bands, VIPS_FORMAT_UCHAR);
  if (image == nullptr) return decoding.library_fail(ImagingCode::bad_image);
  image->Type = VIPS_INTERPRETATION_sRGB;
  return Image(image);
}

// The size a picture is decoded at: in its stored orientation (dw, dh) and
// upright (tw, th), with the turn between them.
struct Fitting {
  std::uint32_t dw = 0, dh = 0, tw = 0, th = 0;
  int orientation = 1;
  bool profile = true;  // an embedded colour profile is read (our bitmaps carry none)
};

// Fits, turns and converts the lazy image and writes its RGBA pixels into
// `into` (tw x th x 4 bytes). The file's pixels are decoded here, so a
// damaged picture fails here rather than at its header.
plim::Result<void> draw(Image image, const Fitting& fitting, const Decoding& decoding,
                        std::span<std::uint8_t> into) {
  const auto [dw, dh, tw, th, orientation, profile] = fitting;
  if (image->Xsize != static_cast<int>(dw) || image->Ysize != static_cast<int>(dh)) {
    image = resized(image.get(), dw, dh);
    if (!image) return decoding.library_fail(ImagingCode::bad_image);
  }
  if (orientation != 1) {
    // Turning reads the picture out of order: hold the (already fitted) pixels first.
    VipsImage* held = api().vips_image_copy_memory(image.get());
    if (held == nullptr) return decoding.library_fail(ImagingCode::bad_image);
    image = upright(Image(held).get(), orientation);
    if (!image) return decoding.library_fail(ImagingCode::bad_image);
  }
  if (profile) image = colour_managed(std::move(image));
  image = rgba(std::move(image));
  if (!image) return decoding.library_fail(ImagingCode::bad_image);
  if (image->Xsize != static_cast<int>(tw) || image->Ysize != static_cast<int>(th) || image->Bands != 4) {
    return decoding.fail({fmt::format("the decode gave {} by {} pixels in {} bands for {} by {}",
                                      image->Xsize, image->Ysize, image->Bands, tw, th),
                          ImagingCode::failed});
  }
  Image out(api().vips_image_new_from_memory(into.data(), into.size(), static_cast<int>(tw),
                                             static_cast<int>(th), 4, VIPS_FORMAT_UCHAR));
  if (!out || api().vips_image_write(image.get(), out.get()) != 0)
    return decoding.library_fail(ImagingCode::bad_image);
  return {};
}

// A JPEG the picture library gave up on part way (see jpeg_rows.h), drawn
// from the rows its decoder gives when asked directly; null when it gives
// none. The pixels are kept in `keep`, which must outlive the image.
Image decoded_rows(int fd, std::uint64_t size, int shrink, std::uint64_t most_bytes,
                   std::shared_ptr<std::vector<std::uint8_t>>& keep) {
  auto rows = jpeg_rows(fd, size, shrink, most_bytes);
  if (!rows || rows->decoded == 0) return nullptr;
  try {
    keep = std::make_shared<std::vector<std::uint8_t>>(std::move(rows->pixels));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  VipsImage* image = api().vips_image_new_from_memory(
      keep->data(), keep->size(), static_cast<int>(rows->width), static_cast<int>(rows->height),
      static_cast<int>(rows->bands), VIPS_FORMAT_UCHAR);
  if (image == nullptr) return nullptr;
  switch (rows->bands) {
    case JpegBands::grey:
      image->Type = VIPS_INTERPRETATION_B_W;
      break;
    case JpegBands::cmyk:
      image->Type = VIPS_INTERPRETATION_CMYK;
      break;
    case JpegBands::rgb:
      image->Type = VIPS_INTERPRETATION_sRGB;
      break;
  }
  if (!rows->profile.empty()) {
    api().vips_image_set_blob_copy(image, VIPS_META_ICC_NAME, rows->profile.data(), rows->profile.size());
  }
  return Image(image);
}

// Whether a picture drawn as far as its bytes go holds not one row of its
// own: fewer pixels than a row has differ from the fill, the colour the
// decoder ends a cut picture in (its last pixel). A decoder given nothing
// past the header still makes up its first block from nothing.
bool holds_no_row(std::span<const std::uint8_t> pixels, std::uint32_t width) {
  if (pixels.size() < 4) return true;
  const std::uint8_t* fill = pixels.data() + pixels.size() - 4;
  std::uint32_t own = 0;
  for (std::size_t at = 0; at + 4 <= pixels.size(); at += 4) {
    if (std::memcmp(pixels.data() + at, fill, 4) != 0 && ++own >= width) return false;
  }
  return true;
}

// A drawing is never parsed here: refused by its size or its prolog, else
// handed as bytes to a drawing child.
plim::Result<Picture> drawing_thumbnail(const std::string& path, ByteSource& file, std::span<const std::uint8_t> head,
                                        const SizeChooser& choose, std::uint64_t total_memory) {
  DrawingChildren* children = process_drawing_children();
  const DrawingLimits& limits = children != nullptr ? children->limits() : drawing_limits;
  if (file.size() > limits.drawing_bytes) {
    return plim::failure(fmt::format("thumbnail: {}: {}", path, too_large_to_draw(file.size(), limits)));
  }
  if (drawing_prolog(head).declares_entities) {
    return plim::failure(fmt::format("thumbnail: {}: {}", path, drawing_declarations_refusal));
  }
  const Decoding decoding{path};
  if (children == nullptr) return decoding.fail({"this program draws no drawings", ImagingCode::no_decoder});
  auto bytes = file.bytes(0, file.size());
  if (!bytes) return decoding.fail({"the file cannot be read", ImagingCode::failed});
  return children->draw(path, *bytes, choose, total_memory);
}

}  // namespace

std::span<const std::uint8_t> Picture::pixels() const {
  if (storage.size() < thumbnail_header_size) return {};
  return {reinterpret_cast<const std::uint8_t*>(storage.data()) + thumbnail_header_size,
          storage.size() - thumbnail_header_size};
}

plim::Result<Picture> thumbnail(const std::string& path, const SizeChooser& choose, std::uint64_t total_memory,
                                const SizeChooser* choose_drawing) {
  const Decoding decoding{path};

  // Only regular files are opened: a pipe or a device would hold the thread.
  struct stat about {};
  if (::stat(path.c_str(), &about) != 0) {
    const int error = errno;
    return decoding.fail(os_imaging_failure(error));
  }
  if (S_ISDIR(about.st_mode)) return decoding.fail(os_imaging_failure(EISDIR));
  if (!S_ISREG(about.st_mode)) return decoding.fail({"Not a regular file", ImagingCode::access_denied});
  plim::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    const int error = errno;
    return decoding.fail(os_imaging_failure(error));
  }
  if (::fstat(fd.get(), &about) != 0 || !S_ISREG(about.st_mode)) {  // it changed under us
    return decoding.fail({"Not a regular file", ImagingCode::access_denied});
  }
  FileBytes file(fd.get(), static_cast<std::uint64_t>(about.st_size));

  std::vector<std::uint8_t> head(std::min<std::uint64_t>(picture_format_head, file.size()));
  if (!file.read(0, head)) return decoding.fail({"the file cannot be read", ImagingCode::failed});
  const PictureFormat format = picture_format(head);
  if (format == PictureFormat::unknown) {
    return decoding.fail({"no decoder knows this file's format", ImagingCode::no_decoder});
  }
  if (format == PictureFormat::svg) return drawing_thumbnail(path, file, head, choose_drawing ? *choose_drawing : choose, total_memory);
  auto library = vips_library();
  if (!library) return decoding.fail({library.error(), ImagingCode::failed});

  // The stored size, from the header alone.
  std::uint32_t w = 0, h = 0;
  int orientation = 1;
  std::shared_ptr<std::vector<std::uint8_t>> bitmap_pixels;  // outlives the images made from it
  Source source;
  Image image;
  BmpLayout bitmap;
  if (format == PictureFormat::bmp) {
    auto layout = bmp_layout(file);
    if (!layout) return decoding.fail({layout.error(), ImagingCode::bad_header});
    bitmap = std::move(*layout);
    w = bitmap.width;
    h = bitmap.height;
  } else {
    if (format == PictureFormat::jpeg) orientation = jpeg_orientation(file);
    if (format == PictureFormat::tiff) orientation = tiff_orientation(file);
    source = source_of(fd.get());
    if (!source) return decoding.library_fail(ImagingCode::failed);
    image = load(format, source.get(), 1, Reading::as_far_as_it_goes);
    if (!image) return decoding.library_fail(ImagingCode::bad_header);
    w = static_cast<std::uint32_t>(std::max(image->Xsize, 0));
    h = static_cast<std::uint32_t>(std::max(image->Ysize, 0));
  }
  if (w == 0 || h == 0) {
    return plim::failure(fmt::format("thumbnail: the library gave no size for this picture, {} by {}", w, h));
  }

  // Refused by its full decoded size, before any pixel is decoded.
  const std::uint64_t need = pixel_bytes(w, h);
  if (need > total_memory / 2) {
    return plim::failure(
        fmt::format("thumbnail: {} by {} pixels would need {} to decode, more than half of this machine's {}",
                    w, h, plim::size_text(need), plim::size_text(total_memory)));
  }

  const bool turned = orientation >= 5;
  const PictureSize natural = turned ? PictureSize{h, w} : PictureSize{w, h};
  auto target = choose(natural);
  if (!target) return plim::failure(std::move(target.error()));
  const std::uint32_t tw = std::clamp<std::uint32_t>(target->width, 1, natural.width);
  const std::uint32_t th = std::clamp<std::uint32_t>(target->height, 1, natural.height);
  const std::uint32_t dw = turned ? th : tw;
  const std::uint32_t dh = turned ? tw : th;

  Picture picture;
  const std::size_t pixel_size = std::size_t{tw} * th * 4;
  try {
    // Every byte is written: the header by thumbnail_reply, the pixels by the library.
    // (g++ 12 hands the operation its new capacity, not the size asked for: answer the size.)
    const std::size_t size = thumbnail_header_size + pixel_size;
    picture.storage.resize_and_overwrite(size, [size](char*, std::size_t) { return size; });
  } catch (const std::bad_alloc&) {
    return decoding.fail(os_imaging_failure(ENOMEM));
  }
  const std::span<std::uint8_t> pixels(
      reinterpret_cast<std::uint8_t*>(picture.storage.data()) + thumbnail_header_size, pixel_size);
  const Fitting fitting{dw, dh, tw, th, orientation, format != PictureFormat::bmp};

  const int shrink = format == PictureFormat::jpeg ? jpeg_shrink(w, h, dw, dh) : 1;
  if (format == PictureFormat::bmp) {
    auto made = bitmap_image(file, bitmap, decoding, bitmap_pixels);
    if (!made) return plim::failure(std::move(made.error()));
    image = std::move(*made);
  } else if (shrink > 1) {
    // The decoder's own reduced-size decode does the most of the shrinking.
    image.reset();
    source = source_of(fd.get());
    if (!source) return decoding.library_fail(ImagingCode::failed);
    image = load(format, source.get(), shrink, Reading::as_far_as_it_goes);
    if (!image) return decoding.library_fail(ImagingCode::bad_header);
  }
  auto drawn = draw(std::move(image), fitting, decoding, pixels);
  std::shared_ptr<std::vector<std::uint8_t>> salvaged_rows;  // outlives the image made from them
  if (!drawn && format == PictureFormat::jpeg) {
    // The first fault stays the answer unless the rows before it draw.
    if (Image rows = decoded_rows(fd.get(), file.size(), shrink, total_memory / 2, salvaged_rows)) {
      if (auto again = draw(std::move(rows), fitting, decoding, pixels)) drawn = again;
    }
  }
  if (format != PictureFormat::bmp) library_messages();  // a cut picture's complaints: it is drawn
  if (drawn && format != PictureFormat::bmp && holds_no_row(pixels, tw)) {
    // One colour throughout, or nothing past the header: the strict reading
    // tells which, and names the fault. It must give the same picture; a
    // strict reading that draws something else lost its fault on the way.
    std::array<std::uint8_t, 4> fill{};
    std::memcpy(fill.data(), pixels.data() + pixels.size() - 4, 4);
    source = source_of(fd.get());
    Image strict = source ? load(format, source.get(), shrink, Reading::whole) : nullptr;
    drawn = strict ? draw(std::move(strict), fitting, decoding, pixels)
                   : decoding.library_fail(ImagingCode::bad_header);
    if (drawn &&
        (!holds_no_row(pixels, tw) || std::memcmp(pixels.data() + pixels.size() - 4, fill.data(), 4) != 0))
      drawn = decoding.fail({"the file holds no pixels past its header", ImagingCode::bad_image});
  }
  if (!drawn) return plim::failure(std::move(drawn.error()));
  picture.width = tw;
  picture.height = th;
  picture.natural_width = natural.width;
  picture.natural_height = natural.height;
  return picture;
}

std::string thumbnail_reply(Picture picture) {
  if (picture.storage.size() < thumbnail_header_size) picture.storage.resize(thumbnail_header_size);
  const std::uint32_t fields[] = {picture.width, picture.height, picture.gamut, picture.natural_width,
                                  picture.natural_height};
  for (std::size_t i = 0; i < 5; ++i) {
    for (std::size_t b = 0; b < 4; ++b) {
      picture.storage[i * 4 + b] = static_cast<char>((fields[i] >> (8 * b)) & 0xFF);
    }
  }
  return std::move(picture.storage);
}

}  // namespace brisol
