/*
 * Turns a file's status time into whole milliseconds and spells such a count in decimal, digit by
 * digit, since standard streams and std::to_string take no 128-bit integer.
 */
#include "tarvo/listing/file_time.h"

namespace tarvo {

FileMillis file_millis(std::int64_t seconds, std::int64_t nanoseconds) {
  if (seconds < 0 || nanoseconds < 0) return 0;
  // Widening comes before the multiplication, so the largest 64-bit count of seconds times 1000
  // cannot overflow.
  return static_cast<FileMillis>(seconds) * 1000 + static_cast<FileMillis>(nanoseconds / 1000000);
}

std::string millis_text(FileMillis millis) {
  if (millis == 0) return "0";
  std::string digits;
  while (millis != 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(millis % 10)));
    millis /= 10;
  }
  return digits;
}

}  // namespace tarvo
