#include "brisol/opener/gio_failure.h"

#include <gio/gio.h>

#include <cerrno>

#include <fmt/format.h>

namespace brisol {
namespace {

int error_number_of(const GError* error) {
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_NOT_FOUND:
        return ENOENT;
      case G_IO_ERROR_PERMISSION_DENIED:
        return EACCES;
      case G_IO_ERROR_NOT_SUPPORTED:
        return EOPNOTSUPP;
      case G_IO_ERROR_TIMED_OUT:
        return ETIMEDOUT;
      case G_IO_ERROR_INVALID_ARGUMENT:
      case G_IO_ERROR_INVALID_FILENAME:
        return EINVAL;
      default:
        return EIO;
    }
  }
  if (error->domain == G_SPAWN_ERROR) {
    switch (error->code) {
      case G_SPAWN_ERROR_NOENT:
        return ENOENT;
      case G_SPAWN_ERROR_ACCES:
        return EACCES;
      case G_SPAWN_ERROR_PERM:
        return EPERM;
      default:
        return EIO;
    }
  }
  if (error->domain == G_DBUS_ERROR) {
    switch (error->code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_UNKNOWN_METHOD:
        return EOPNOTSUPP;
      case G_DBUS_ERROR_TIMEOUT:
      case G_DBUS_ERROR_NO_REPLY:
        return ETIMEDOUT;
      default:
        return EIO;
    }
  }
  if (error->domain == G_CONVERT_ERROR) return EINVAL;
  return EIO;
}

}  // namespace

std::string gio_failure_text(GError* error) {
  if (error == nullptr) return fmt::format("the desktop gave no reason (os error {})", EIO);
  std::string text = fmt::format("{} (os error {})", error->message, error_number_of(error));
  g_error_free(error);
  return text;
}

}  // namespace brisol
