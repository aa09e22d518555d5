#pragma once
// The decoder tests' files (made by fixtures/make_fixtures.py into the build
// folder) and what ImageMagick decodes from them.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace brisol::testing {

inline std::string picture_file(const std::string& name) {
  return std::string(VAMU_BINARY_DIR) + "/fixtures/picture/" + name;
}

inline bool have_picture_file(const std::string& name) { return std::filesystem::exists(picture_file(name)); }

inline std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace brisol::testing

#define VAMU_NEED_PICTURE_FILE(name)               \
  if (!::brisol::testing::have_picture_file(name)) \
  GTEST_SKIP() << "needs " << (name) << ", which make_fixtures.py writes with ImageMagick and exiftool"
