#pragma once
// Failures of picture decoding in the shape the page knows from the
// platform's imaging component: a message, then the code as "0x" and eight
// upper-case hexadecimal digits in parentheses, the codes in that
// component's style so that the same fault reads the same everywhere.

#include <cstdint>
#include <string>
#include <string_view>

namespace brisol {

enum class ImagingCode : std::uint32_t {
  not_found = 0x80070002,
  path_not_found = 0x80070003,
  access_denied = 0x80070005,
  out_of_memory = 0x8007000E,
  failed = 0x80004005,
  no_decoder = 0x88982F50,
  bad_image = 0x88982F60,
  bad_header = 0x88982F61,
};

struct ImagingFailure {
  std::string message;  // may be empty
  ImagingCode code = ImagingCode::failed;
};

// "thumbnail: {path}: {message} (0x{code})", or only the code without a message.
std::string imaging_failure_text(std::string_view path, const ImagingFailure& failure);

// A system error number (errno) as a failure: its English text and the code
// of the same fault.
ImagingFailure os_imaging_failure(int error_number);

// The picture library's error messages, as taken at the call site: the path
// left out (the failure text names it once), the lines joined, "out of
// memory" told apart from a damaged picture (`code`).
ImagingFailure library_imaging_failure(ImagingCode code, std::string_view path, std::string messages);

}  // namespace brisol
