#include "brisol/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "plim/os_error.h"
#include "plim/unique_fd.h"

namespace brisol {
namespace {

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

mode_t current_umask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

}  // namespace

plim::Result<void> replace_file(const std::string& given, std::string_view bytes) {
  // A link is followed, so that the file it names gets the text and the link
  // stays a link.
  std::string path = given;
  struct stat link {};
  if (::lstat(given.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* real = ::realpath(given.c_str(), nullptr)) {
      path = real;
      std::free(real);
    }
  }
  // A name of our own beside the target; O_EXCL keeps two writers apart.
  std::string temporary = path + ".XXXXXX";
  const plim::UniqueFd out(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!out) return plim::failure(plim::last_os_error_text());
  bool kept = false;
  struct Unlink {
    const std::string& name;
    bool& kept;
    ~Unlink() {
      if (!kept) ::unlink(name.c_str());
    }
  } unlink_unless_kept{temporary, kept};

  // The new file takes the old one's permissions, or the usual ones.
  struct stat old {};
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~current_umask());
  if (::fchmod(out.get(), mode) != 0) return plim::failure(plim::last_os_error_text());

  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(out.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return plim::failure(plim::last_os_error_text());
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(out.get()) != 0) return plim::failure(plim::last_os_error_text());
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    return plim::failure(plim::last_os_error_text());
  }
  kept = true;
  // The rename itself survives a crash once the folder is on disk too.
  const plim::UniqueFd folder(::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) ::fsync(folder.get());
  return {};
}

}  // namespace brisol
