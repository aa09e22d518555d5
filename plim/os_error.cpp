/*
 * Formats error numbers as untranslated text; the errno variant copies the number first, then
 * takes the same path.
 */
#include "plim/os_error.h"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace plim {

std::string os_error_text(int error_number) {
  // Gives null for a number that glibc does not know.
  const char* message = strerrordesc_np(error_number);
  if (message == nullptr) {
    return fmt::format("Unknown error {} (os error {})", error_number, error_number);
  }
  return fmt::format("{} (os error {})", message, error_number);
}

std::string last_os_error_text() {
  const int error_number = errno;
  return os_error_text(error_number);
}

}  // namespace plim
