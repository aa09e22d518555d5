#include "tarvo/listing/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <stdexcept>

#include "plim/os_error.h"
#include "plim/unique_fd.h"
#include "tarvo/listing/path_kind.h"
#include "tarvo/listing/system_path.h"

namespace tarvo {
namespace {

// Why a file of this mode is not read, or nothing when it may be.
plim::Result<void> readable_kind(mode_t mode) {
  const PathKind kind = kind_of_mode(mode);
  if (kind == PathKind::Regular) return {};
  if (kind == PathKind::Folder) return plim::failure(plim::os_error_text(EISDIR));
  const std::string_view name = special_file_name(kind);
  if (name.empty()) return plim::failure("disk: not a regular file");
  return plim::failure("disk: not a regular file but a " + std::string(name));
}

// Opens a regular file for reading. The kind is checked on the name first, so
// that no FIFO or device is ever opened for reading, and again on what was
// opened, in case the name changed in between (the open does not wait).
plim::Result<int> open_for_reading(const std::string& path, struct stat& st) {
  if (holds_nul(path)) return plim::failure(nul_in_path_text);
  if (::stat(path.c_str(), &st) != 0) return plim::failure(plim::last_os_error_text());
  if (auto kind = readable_kind(st.st_mode); !kind) return plim::failure(std::move(kind.error()));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return plim::failure(plim::last_os_error_text());
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return plim::failure(plim::os_error_text(error));
  }
  if (auto kind = readable_kind(st.st_mode); !kind) {
    ::close(fd);
    return plim::failure(std::move(kind.error()));
  }
  return fd;
}

// Opens for writing without waiting on a FIFO that has no reader; later
// writes may wait as usual.
plim::Result<int> open_for_writing(const std::string& path, int flags, mode_t mode) {
  if (holds_nul(path)) return plim::failure(nul_in_path_text);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | flags, mode);
  if (fd < 0) return plim::failure(plim::last_os_error_text());
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    return plim::failure(plim::os_error_text(error));
  }
  return fd;
}

plim::Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return plim::failure(plim::last_os_error_text());
    }
    if (n == 0) return plim::failure(short_write_text);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

plim::Result<void> close_written(int fd) {
  // A file system may report a failed write only when the file is closed.
  if (::close(fd) != 0 && errno != EINTR) return plim::failure(plim::last_os_error_text());
  return {};
}

plim::Result<void> write_then_close(int fd, std::string_view bytes) {
  auto written = write_all(fd, bytes);
  if (!written) {
    ::close(fd);
    return written;
  }
  return close_written(fd);
}

// Copies in the kernel where it can, else through a buffer.
plim::Result<void> copy_bytes(int from, int to) {
  bool in_kernel = true;
  for (;;) {
    if (in_kernel) {
      const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
      if (n > 0) continue;
      if (n == 0) return {};
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM) {
        return plim::failure(plim::last_os_error_text());
      }
      in_kernel = false;
    }
    char buffer[1 << 16];
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return plim::failure(plim::last_os_error_text());
    }
    if (n == 0) return {};
    if (auto written = write_all(to, std::string_view(buffer, static_cast<std::size_t>(n))); !written) {
      return written;
    }
  }
}

}  // namespace

plim::Result<std::string> file_read(const std::string& path) {
  struct stat st {};
  auto opened = open_for_reading(path, st);
  if (!opened) return plim::failure(std::move(opened.error()));
  const plim::UniqueFd fd(*opened);
  std::string bytes;
  try {
    // The size is a hint: the file may grow or shrink while it is read.
    bytes.resize(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 1);
    std::size_t filled = 0;
    for (;;) {
      if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
      const ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
      if (n < 0) {
        if (errno == EINTR) continue;
        return plim::failure(plim::last_os_error_text());
      }
      if (n == 0) break;
      filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
  } catch (const std::bad_alloc&) {
    // A file larger than memory is a failure of this read, not of the program.
    return plim::failure(plim::os_error_text(ENOMEM));
  } catch (const std::length_error&) {
    return plim::failure(plim::os_error_text(ENOMEM));
  }
  return bytes;
}

plim::Result<void> file_write(const std::string& path, std::string_view bytes) {
  auto fd = open_for_writing(path, O_CREAT | O_TRUNC, 0666);
  if (!fd) return plim::failure(std::move(fd.error()));
  return write_then_close(*fd, bytes);
}

plim::Result<void> file_append(const std::string& path, std::string_view bytes) {
  auto fd = open_for_writing(path, O_CREAT | O_APPEND, 0666);
  if (!fd) return plim::failure(std::move(fd.error()));
  return write_then_close(*fd, bytes);
}

plim::Result<void> file_copy(const std::string& source, const std::string& destination) {
  struct stat from_st {};
  auto from = open_for_reading(source, from_st);
  if (!from) return plim::failure(std::move(from.error()));
  const plim::UniqueFd from_fd(*from);
  // Not truncated on open: the destination may be the source under another name.
  auto to = open_for_writing(destination, O_CREAT, from_st.st_mode & 0777);
  if (!to) return plim::failure(std::move(to.error()));
  struct stat to_st {};
  if (::fstat(*to, &to_st) != 0) {
    const int error = errno;
    ::close(*to);
    return plim::failure(plim::os_error_text(error));
  }
  if (to_st.st_dev == from_st.st_dev && to_st.st_ino == from_st.st_ino) {
    ::close(*to);
    return plim::failure("disk: the source and the destination are the same file");
  }
  const bool regular = S_ISREG(to_st.st_mode);
  if (regular && ::ftruncate(*to, 0) != 0) {
    const int error = errno;
    ::close(*to);
    return plim::failure(plim::os_error_text(error));
  }
  if (auto copied = copy_bytes(from_fd.get(), *to); !copied) {
    ::close(*to);
    return copied;
  }
  if (regular) {
    // The copy keeps the source's modified time, as the system's own copy does.
    const timespec times[2] = {{0, UTIME_OMIT}, from_st.st_mtim};
    ::futimens(*to, times);
  }
  return close_written(*to);
}

}  // namespace tarvo
