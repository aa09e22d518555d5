#include "brisol/inventory/output_lock.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <span>

#include "plim/digests.h"
#include "plim/os_error.h"

namespace brisol {
namespace {

plim::Result<void> own_folder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return plim::failure(fmt::format("inventory: {}: {}", folder, plim::last_os_error_text()));
  }
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) {
    return plim::failure(fmt::format("inventory: {}: {}", folder, plim::last_os_error_text()));
  }
  // Anyone else who could write here could hold every output against us.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
    return plim::failure(fmt::format("inventory: {}: not a folder of this user's alone", folder));
  }
  return {};
}

}  // namespace

plim::Result<std::string> output_lock_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder = runtime != nullptr && runtime[0] == '/'
                                 ? std::string(runtime) + "/vamu"
                                 : fmt::format("/tmp/vamu-{}", static_cast<unsigned long>(::geteuid()));
  if (auto owned = own_folder(folder); !owned) return plim::failure(std::move(owned.error()));
  return folder;
}

std::string output_lock_path(const std::string& folder, const std::string& file) {
  // Named by a digest: an output path may be longer than a file name may be.
  auto hasher = plim::sha256_new();
  hasher.update(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
  const std::string digest = plim::data_base16(plim::sha256_finish(std::move(hasher)));
  return folder + "/inventory-" + digest.substr(0, 32) + ".lock";
}

plim::Result<std::optional<OutputLock>> hold_output(const std::string& file) {
  auto folder = output_lock_folder();
  if (!folder) return plim::failure(std::move(folder.error()));
  const std::string path = output_lock_path(*folder, file);
  OutputLock lock{
      plim::UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600))};
  if (!lock.file) return plim::failure(fmt::format("inventory: {}: {}", path, plim::last_os_error_text()));
  while (::flock(lock.file.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return std::optional<OutputLock>();
    return plim::failure(fmt::format("inventory: {}: {}", path, plim::last_os_error_text()));
  }
  return std::optional<OutputLock>(std::move(lock));
}

}  // namespace brisol
