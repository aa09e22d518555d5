#include "brisol/replace_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "plim/os_error.h"
#include "plim/unique_fd.h"
#include "tarvo/listing/system_path.h"
#include "tarvo/listing/whole_file.h"

namespace brisol {
namespace {

// The system's own limit on links followed in one path.
constexpr int most_links = 40;

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a path names once its last links are followed; a link to nothing
// yet names the file the write creates.
plim::Result<std::string> link_target(const std::string& given) {
  std::string path = given;
  for (int followed = 0; followed <= most_links; ++followed) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return plim::failure(plim::last_os_error_text());
    target.resize(static_cast<std::size_t>(n));
    if (target.empty()) return plim::failure(plim::os_error_text(ENOENT));
    if (target.front() == '/') {
      path = target;
    } else {
      const std::string folder = folder_of(path);
      path = (folder == "/" ? "" : folder) + "/" + target;
    }
  }
  return plim::failure(plim::os_error_text(ELOOP));
}

// A new file of our own beside `path`, created with `mode` (the umask
// applies, as to any new file). O_EXCL keeps two writers apart. `refused`
// gets the system's error number on failure.
plim::Result<plim::UniqueFd> create_beside(const std::string& path, mode_t mode, std::string& name,
                                           int& refused) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char noise[8];
    if (::getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) {
      refused = errno;
      return plim::failure(plim::os_error_text(refused));
    }
    name = path + ".";
    for (const unsigned char c : noise) name += letters[c % (sizeof letters - 1)];
    plim::UniqueFd out(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
    if (out) return out;
    if (errno != EEXIST) {
      refused = errno;
      name.clear();
      return plim::failure(plim::os_error_text(refused));
    }
  }
  name.clear();
  refused = EEXIST;
  return plim::failure(plim::os_error_text(EEXIST));
}

// Whether a folder's refusal of a new file says nothing about the file
// itself: a home folder the user may not write (a shared or managed one),
// or one on a read-only mount while the file is mounted writable on its own.
bool folder_refuses(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// The bytes written over the file itself, flushed, for a folder that takes
// no new file. The room is asked for first, so that a full disk fails before
// the old content is touched wherever the file system can tell; past that,
// a failure half way leaves the file mixed, which no replace could avoid here.
plim::Result<void> write_in_place(const std::string& path, std::string_view bytes) {
  const plim::UniqueFd out(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (!out) return plim::failure(plim::last_os_error_text());
  if (!bytes.empty() &&
      ::fallocate(out.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
      (errno == ENOSPC || errno == EDQUOT)) {
    return plim::failure(plim::last_os_error_text());
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(out.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return plim::failure(plim::last_os_error_text());
    }
    if (n == 0) return plim::failure(tarvo::short_write_text);
    done += static_cast<std::size_t>(n);
  }
  if (::ftruncate(out.get(), static_cast<off_t>(bytes.size())) != 0)
    return plim::failure(plim::last_os_error_text());
  if (::fsync(out.get()) != 0) return plim::failure(plim::last_os_error_text());
  return {};
}

}  // namespace

plim::Result<void> replace_file(const std::string& given, std::string_view bytes, unsigned new_file_mode) {
  if (tarvo::holds_nul(given)) return plim::failure(tarvo::nul_in_path_text);
  // An empty path names no file, and no temporary file is made for it.
  if (given.empty()) return plim::failure(plim::os_error_text(ENOENT));
  auto target = link_target(given);
  if (!target) return plim::failure(std::move(target.error()));
  const std::string& path = *target;

  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return plim::failure(plim::os_error_text(EISDIR));
  // Putting a file in the place of a FIFO or a device would end what it is.
  if (exists && !S_ISREG(old.st_mode)) return tarvo::file_write(path, bytes);
  // A file its owner made read-only stays as it is, as a write into it would.
  if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    return plim::failure(plim::last_os_error_text());
  }

  std::string temporary;
  int refused = 0;
  auto created = create_beside(path, exists ? (old.st_mode & 07777) : (new_file_mode & 07777), temporary, refused);
  // The file is writable (asked above), only its folder is not.
  if (!created && exists && folder_refuses(refused)) return write_in_place(path, bytes);
  if (!created) return plim::failure(std::move(created.error()));
  const plim::UniqueFd out = std::move(*created);
  bool kept = false;
  struct Unlink {
    const std::string& name;
    bool& kept;
    ~Unlink() {
      if (!kept) ::unlink(name.c_str());
    }
  } unlink_unless_kept{temporary, kept};

  // The umask narrowed the mode at creation; the old file's stands whole.
  if (exists && ::fchmod(out.get(), old.st_mode & 07777) != 0)
    return plim::failure(plim::last_os_error_text());

  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(out.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return plim::failure(plim::last_os_error_text());
    }
    if (n == 0) return plim::failure(tarvo::short_write_text);
    done += static_cast<std::size_t>(n);
  }
  // A full disk may show only here, once the bytes leave the cache.
  if (::fsync(out.get()) != 0) return plim::failure(plim::last_os_error_text());
  if (::rename(temporary.c_str(), path.c_str()) != 0) return plim::failure(plim::last_os_error_text());
  kept = true;
  // The rename itself survives a crash once the folder is on disk too.
  const plim::UniqueFd folder(::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) ::fsync(folder.get());
  return {};
}

}  // namespace brisol
