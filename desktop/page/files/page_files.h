#pragma once
// The page's files, built with Vite and compressed with brotli into the
// executable when the program is built; nothing of the page is read from
// disk. Paths begin with "/".
//
// The table lives in the executable (the window module reaches it there).
// Reading it is safe from any thread; `decompressed` allocates the file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "plim/result.h"

namespace page {

struct PageFile {
  std::string_view path;
  std::span<const std::uint8_t> stored;  // brotli
  std::size_t size;                      // decompressed
};

std::span<const PageFile> page_files();

// The file at `path`, or null.
const PageFile* find_page_file(std::string_view path);

plim::Result<std::string> decompressed(const PageFile& file);

// The content type the file is served with, by its extension.
std::string_view content_type(std::string_view path);

}  // namespace page
