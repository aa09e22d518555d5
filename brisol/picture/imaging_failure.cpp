#include "brisol/picture/imaging_failure.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace brisol {
namespace {

void remove_all(std::string& text, std::string_view piece) {
  if (piece.empty()) return;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) {
    text.erase(at, piece.size());
  }
}

std::string tidy(std::string text) {
  // One line: messages come one a line; blanks left by removals are folded.
  std::string out;
  bool space = false;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (c == '\n' && !out.empty() && out.back() != ';') {
      out += ';';
      space = true;
      continue;
    }
    if (blank) {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  while (!out.empty() && (out.back() == ';' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace

std::string imaging_failure_text(std::string_view path, const ImagingFailure& failure) {
  const auto code = static_cast<std::uint32_t>(failure.code);
  if (failure.message.empty()) return fmt::format("thumbnail: {}: 0x{:08X}", path, code);
  return fmt::format("thumbnail: {}: {} (0x{:08X})", path, failure.message, code);
}

ImagingFailure os_imaging_failure(int error_number) {
  const char* text = strerrordesc_np(error_number);
  std::string message = text != nullptr ? text : fmt::format("Unknown error {}", error_number);
  switch (error_number) {
    case ENOENT:
      return {message, ImagingCode::not_found};
    case ENOTDIR:
      return {message, ImagingCode::path_not_found};
    case EACCES:
    case EPERM:
    case EISDIR:
      return {message, ImagingCode::access_denied};
    case ENOMEM:
      return {message, ImagingCode::out_of_memory};
    default:
      return {message, ImagingCode::failed};
  }
}

ImagingFailure library_imaging_failure(ImagingCode code, std::string_view path, std::string text) {
  if (!path.empty()) {
    remove_all(text, fmt::format("\"{}\"", path));
    remove_all(text, path);
  }
  text = tidy(std::move(text));
  if (text.find("out of memory") != std::string::npos || text.find("Out of memory") != std::string::npos) {
    code = ImagingCode::out_of_memory;
  }
  if (text.empty())
    text = code == ImagingCode::bad_header ? "the picture's header cannot be read"
                                           : "the picture cannot be read";
  return {std::move(text), code};
}

}  // namespace brisol
