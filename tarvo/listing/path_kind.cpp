#include "tarvo/listing/path_kind.h"

#include <sys/stat.h>

#include <cerrno>

#include "plim/os_error.h"
#include "tarvo/listing/system_path.h"

namespace tarvo {

PathKind kind_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return PathKind::Regular;
  if (S_ISDIR(mode)) return PathKind::Folder;
  if (S_ISFIFO(mode)) return PathKind::Fifo;
  if (S_ISSOCK(mode)) return PathKind::Socket;
  if (S_ISCHR(mode)) return PathKind::CharacterDevice;
  if (S_ISBLK(mode)) return PathKind::BlockDevice;
  return PathKind::Other;
}

plim::Result<PathKind> path_kind(const std::string& path) {
  if (holds_nul(path)) return plim::failure(nul_in_path_text);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return PathKind::Missing;
    return plim::failure(plim::os_error_text(error));
  }
  return kind_of_mode(st.st_mode);
}

bool is_special_file(PathKind kind) {
  return kind != PathKind::Regular && kind != PathKind::Folder && kind != PathKind::Missing;
}

std::string_view special_file_name(PathKind kind) {
  switch (kind) {
    case PathKind::Fifo:
      return "FIFO";
    case PathKind::Socket:
      return "socket";
    case PathKind::CharacterDevice:
      return "character device";
    case PathKind::BlockDevice:
      return "block device";
    case PathKind::Regular:
    case PathKind::Folder:
    case PathKind::Missing:
    case PathKind::Other:
      break;
  }
  return "";
}

}  // namespace tarvo
