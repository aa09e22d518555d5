#include "brisol/picture/jpeg_rows.h"

#include <dlfcn.h>
#include <unistd.h>

// clang-format off
#include <cstdio>  // before jpeglib.h, which uses FILE and size_t
#include <jpeglib.h>
// clang-format on

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>

namespace brisol {
namespace {

#define VAMU_JPEG_FUNCTIONS(X)   \
  X(jpeg_std_error)              \
  X(jpeg_CreateDecompress)       \
  X(jpeg_destroy_decompress)     \
  X(jpeg_save_markers)           \
  X(jpeg_read_header)            \
  X(jpeg_calc_output_dimensions) \
  X(jpeg_start_decompress) X(jpeg_read_scanlines) X(jpeg_read_icc_profile) X(jpeg_resync_to_restart)

struct JpegApi {
#define VAMU_JPEG_SLOT(name) decltype(&::name) name = nullptr;
  VAMU_JPEG_FUNCTIONS(VAMU_JPEG_SLOT)
#undef VAMU_JPEG_SLOT
};

struct Loaded {
  JpegApi api{};
  std::string failure;
};

// The decoder the picture library itself links, so loading it costs nothing
// once the library is in; kept for the rest of the process.
Loaded load() {
  Loaded loaded;
  void* library = ::dlopen("libjpeg.so.62", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    loaded.failure = std::string("the JPEG decoder could not be loaded: ") + (why ? why : "libjpeg.so.62");
    return loaded;
  }
  JpegApi& a = loaded.api;
#define VAMU_JPEG_FIND(name)                                                   \
  a.name = reinterpret_cast<decltype(a.name)>(::dlsym(library, #name));        \
  if (a.name == nullptr && loaded.failure.empty()) {                           \
    loaded.failure = "the JPEG decoder could not be loaded: it has no " #name; \
  }
  VAMU_JPEG_FUNCTIONS(VAMU_JPEG_FIND)
#undef VAMU_JPEG_FIND
  return loaded;
}

plim::Result<const JpegApi*> jpeg_library() {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] { loaded = load(); });
  if (!loaded.failure.empty()) return plim::failure(loaded.failure);
  return &loaded.api;
}

constexpr std::uint8_t grey = 128;  // what the decoder gives where data is missing

// The file, read with pread in pieces; past its end the decoder is given an
// end marker, as its own sources do.
struct FileSource {
  jpeg_source_mgr manager{};  // first: the decoder sees only this
  int fd = -1;
  std::uint64_t size = 0;
  std::uint64_t at = 0;
  std::array<JOCTET, 65536> buffer{};
};

FileSource& source_of(j_decompress_ptr decoder) { return *reinterpret_cast<FileSource*>(decoder->src); }

void init_source(j_decompress_ptr) {}
void term_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr decoder) {
  FileSource& s = source_of(decoder);
  ssize_t got = 0;
  if (s.at < s.size) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(s.size - s.at, s.buffer.size()));
    do {
      got = ::pread(s.fd, s.buffer.data(), want, static_cast<off_t>(s.at));
    } while (got < 0 && errno == EINTR);
  }
  if (got <= 0) {  // the end, or a read that failed: the data stops here
    s.buffer[0] = 0xFF;
    s.buffer[1] = JPEG_EOI;
    got = 2;
    s.at = s.size;
  } else {
    s.at += static_cast<std::uint64_t>(got);
  }
  s.manager.next_input_byte = s.buffer.data();
  s.manager.bytes_in_buffer = static_cast<std::size_t>(got);
  return TRUE;
}

void skip_input_data(j_decompress_ptr decoder, long count) {
  if (count <= 0) return;
  FileSource& s = source_of(decoder);
  const auto skip = static_cast<std::uint64_t>(count);
  if (skip <= s.manager.bytes_in_buffer) {
    s.manager.next_input_byte += skip;
    s.manager.bytes_in_buffer -= static_cast<std::size_t>(skip);
    return;
  }
  const std::uint64_t beyond = skip - s.manager.bytes_in_buffer;
  s.at = beyond >= s.size - s.at ? s.size : s.at + beyond;
  s.manager.bytes_in_buffer = 0;
}

// Faults end the decode where it stands (a jump back to the caller's
// frame); warnings are what this reader exists to go past.
struct Faults {
  jpeg_error_mgr manager{};  // first: the decoder sees only this
  std::jmp_buf jump{};
  std::array<char, JMSG_LENGTH_MAX> message{};
};

[[noreturn]] void error_exit(j_common_ptr decoder) {
  Faults& faults = *reinterpret_cast<Faults*>(decoder->err);
  (*decoder->err->format_message)(decoder, faults.message.data());
  std::longjmp(faults.jump, 1);
}
void emit_message(j_common_ptr, int) {}
void output_message(j_common_ptr) {}

struct Decoder {
  jpeg_decompress_struct info{};
  Faults faults;
  FileSource source;
  const JpegApi* api = nullptr;
  bool made = false;
  std::string failure;  // this reader's own, beside the decoder's in `faults`

  Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder() {
    if (made) api->jpeg_destroy_decompress(&info);
  }
};

// The header read and the decode begun, the pixels made ready in grey;
// false with `d.failure` set when there is nothing to decode into. (Apart
// from `run`, so that the frame a fault jumps back to holds plain values.)
[[gnu::noinline]] bool begin(Decoder& d, JpegRows& out, int shrink, std::uint64_t most_bytes) {
  const JpegApi& j = *d.api;
  jpeg_decompress_struct& info = d.info;
  j.jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof info);
  d.made = true;
  d.source.manager.init_source = init_source;
  d.source.manager.fill_input_buffer = fill_input_buffer;
  d.source.manager.skip_input_data = skip_input_data;
  d.source.manager.resync_to_restart = j.jpeg_resync_to_restart;
  d.source.manager.term_source = term_source;
  info.src = &d.source.manager;
  j.jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);  // the colour profile's pieces
  j.jpeg_read_header(&info, TRUE);
  switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      info.out_color_space = JCS_GRAYSCALE;
      out.bands = JpegBands::grey;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      info.out_color_space = JCS_CMYK;
      out.bands = JpegBands::cmyk;
      break;
    default:
      info.out_color_space = JCS_RGB;
      out.bands = JpegBands::rgb;
      break;
  }
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned int>(shrink);
  // The size is measured before the decode begins: beginning a progressive
  // picture allocates its coefficients at full size, gigabytes for a header
  // of a few hundred bytes that only claims a large picture. The same bound
  // holds the decoder's own working memory: past it, it fails rather than
  // allocate (it keeps no backing store).
  j.jpeg_calc_output_dimensions(&info);
  const auto bands = static_cast<std::size_t>(out.bands);
  if (info.output_width == 0 || info.output_height == 0 ||
      static_cast<std::size_t>(info.output_components) != bands) {
    d.failure = fmt::format("the decoder gave {} by {} pixels in {} bands", info.output_width,
                            info.output_height, info.output_components);
    return false;
  }
  const std::uint64_t need = std::uint64_t{info.output_width} * info.output_height * bands;
  if (need > most_bytes) {
    d.failure = fmt::format("{} by {} pixels are more than this decode may take", info.output_width,
                            info.output_height);
    return false;
  }
  info.mem->max_memory_to_use = static_cast<long>(std::min<std::uint64_t>(most_bytes, LONG_MAX));
  j.jpeg_start_decompress(&info);
  out.width = info.output_width;
  out.height = info.output_height;
  out.pixels.assign(static_cast<std::size_t>(need), grey);
  JOCTET* profile = nullptr;
  unsigned int profile_size = 0;
  if (j.jpeg_read_icc_profile(&info, &profile, &profile_size) && profile != nullptr) {
    out.profile.assign(profile, profile + profile_size);
  }
  std::free(profile);
  return true;
}

// Row after row into the pixels, counting each in `out.decoded` as it
// comes, so that a fault leaves the count of the rows that are there.
[[gnu::noinline]] void read_rows(Decoder& d, JpegRows& out) {
  const bool inverted = out.bands == JpegBands::cmyk && d.info.saw_Adobe_marker;  // as the library reads it
  const std::size_t stride = std::size_t{out.width} * static_cast<std::size_t>(out.bands);
  volatile std::uint32_t& decoded = out.decoded;
  for (std::uint32_t rows = 0; rows < out.height; ++rows) {
    JSAMPROW row = out.pixels.data() + std::size_t{rows} * stride;
    if (d.api->jpeg_read_scanlines(&d.info, &row, 1) != 1) return;
    if (inverted) {
      for (std::size_t i = 0; i < stride; ++i) row[i] = static_cast<JSAMPLE>(255 - row[i]);
    }
    decoded = rows + 1;
  }
}

// Whether any rows could be had. A fault jumps back here from inside the
// decoder's own C frames, which hold nothing to destroy.
bool run(Decoder& d, JpegRows& out, int shrink, std::uint64_t most_bytes) {
  d.info.err = d.api->jpeg_std_error(&d.faults.manager);
  d.faults.manager.error_exit = error_exit;
  d.faults.manager.emit_message = emit_message;
  d.faults.manager.output_message = output_message;
  volatile bool reading_rows = false;
  if (setjmp(d.faults.jump) != 0) return reading_rows;
  if (!begin(d, out, shrink, most_bytes)) return false;
  reading_rows = true;
  read_rows(d, out);
  return true;
}

}  // namespace

plim::Result<JpegRows> jpeg_rows(int fd, std::uint64_t size, int shrink, std::uint64_t most_bytes) {
  auto api = jpeg_library();
  if (!api) return plim::failure(std::move(api.error()));
  if (shrink != 1 && shrink != 2 && shrink != 4 && shrink != 8) {
    return plim::failure(fmt::format("the decoder cannot shrink by {}", shrink));
  }
  auto decoder = std::make_unique<Decoder>();  // large (its read buffer), and held in one place
  decoder->api = *api;
  decoder->source.fd = fd;
  decoder->source.size = size;
  JpegRows out;
  bool drawn = false;
  try {
    drawn = run(*decoder, out, shrink, most_bytes);
  } catch (const std::bad_alloc&) {
    return plim::failure(std::string("out of memory for the rows"));
  }
  if (!drawn) {
    return plim::failure(decoder->failure.empty() ? std::string(decoder->faults.message.data())
                                                  : std::move(decoder->failure));
  }
  return out;
}

}  // namespace brisol
