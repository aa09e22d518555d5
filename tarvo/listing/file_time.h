#pragma once
// File times as the page gets them: whole milliseconds since 1970-01-01 UTC,
// rounded down, and 0 for any time before 1970. The count is kept in 128 bits
// because a file system may hold any signed 64-bit count of seconds.

#include <cstdint>
#include <string>

namespace tarvo {

__extension__ typedef unsigned __int128 FileMillis;

FileMillis file_millis(std::int64_t seconds, std::int64_t nanoseconds);

// The count in decimal, as a JSON number.
std::string millis_text(FileMillis millis);

}  // namespace tarvo
