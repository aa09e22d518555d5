#include <brotli/decode.h>

#include "desktop/page/files/page_files.h"

namespace page {

const PageFile* find_page_file(std::string_view path) {
  for (const PageFile& file : page_files()) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

plim::Result<std::string> decompressed(const PageFile& file) {
  std::string bytes(file.size, '\0');
  std::size_t size = bytes.size();
  const BrotliDecoderResult result = BrotliDecoderDecompress(
      file.stored.size(), file.stored.data(), &size, reinterpret_cast<std::uint8_t*>(bytes.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file.size) {
    return plim::failure("page: the embedded file " + std::string(file.path) + " is damaged");
  }
  return bytes;
}

std::string_view content_type(std::string_view path) {
  struct Type {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr Type types[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},   {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},                 {".json", "application/json"},
  };
  for (const Type& t : types) {
    if (path.ends_with(t.extension)) return t.type;
  }
  return "application/octet-stream";
}

}  // namespace page
