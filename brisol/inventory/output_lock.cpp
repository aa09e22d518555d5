#include "brisol/inventory/output_lock.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "plim/os_error.h"

namespace brisol {
namespace {

plim::Result<void> folder_failure(const std::string& folder) {
  return plim::failure(fmt::format("inventory: {}: {}", folder, plim::last_os_error_text()));
}

// A real folder (no link) of this user's that no one else may write: no
// other user can put anything in it, nor take it away.
bool users_alone(const std::string& folder) {
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 022) == 0;
}

std::string absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string home_folder() {
  if (std::string home = absolute_variable("HOME"); !home.empty()) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return {};
}

// Makes `folder` and the folders above it that are missing, each 0700.
plim::Result<void> make_folders(const std::string& folder) {
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return folder_failure(part);
    if (end == std::string::npos) return {};
  }
}

// The folder that holds the lock folder.
plim::Result<std::string> base_folder() {
  if (std::string runtime = absolute_variable("XDG_RUNTIME_DIR"); !runtime.empty() && users_alone(runtime)) {
    return runtime;
  }
  if (std::string runtime = fmt::format("/run/user/{}", static_cast<unsigned long>(::geteuid()));
      users_alone(runtime)) {
    return runtime;
  }
  std::string cache = absolute_variable("XDG_CACHE_HOME");
  if (cache.empty()) {
    const std::string home = home_folder();
    if (home.empty()) {
      return plim::failure(
          std::string("inventory: no runtime, cache or home folder to keep the output locks in"));
    }
    cache = home + "/.cache";
  }
  while (cache.size() > 1 && cache.back() == '/') cache.pop_back();
  if (auto made = make_folders(cache); !made) return plim::failure(std::move(made.error()));
  return cache;
}

}  // namespace

OutputLock& OutputLock::operator=(OutputLock&& other) noexcept {
  if (this != &other) {
    release();
    file_ = std::move(other.file_);
    path_ = std::move(other.path_);
  }
  return *this;
}

void OutputLock::release() {
  if (!file_) return;
  // Whoever opened this file before it went finds, once it holds the lock,
  // that the name no longer leads to it, and begins again.
  ::unlink(path_.c_str());
  file_.reset();
}

std::string already_writing(const std::string& output) {
  return fmt::format("inventory: one is already writing {}", output);
}

plim::Result<std::string> output_lock_folder() {
  auto base = base_folder();
  if (!base) return plim::failure(std::move(base.error()));
  const std::string folder = (*base == "/" ? std::string() : *base) + "/vamu";
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return plim::failure(fmt::format("inventory: {}: {}", folder, plim::last_os_error_text()));
  }
  // Anyone else who could write here could hold every output against us.
  if (!users_alone(folder)) {
    return plim::failure(fmt::format("inventory: {}: not a folder of this user's alone", folder));
  }
  return folder;
}

std::string output_lock_path(const std::string& folder, std::uint64_t device, std::uint64_t inode) {
  return fmt::format("{}/inventory-{:x}-{}.lock", folder, device, inode);
}

plim::Result<std::optional<OutputLock>> hold_output(const std::string& folder, std::uint64_t device,
                                                    std::uint64_t inode) {
  const std::string path = output_lock_path(folder, device, inode);
  for (;;) {
    plim::UniqueFd lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    if (!lock) return plim::failure(fmt::format("inventory: {}: {}", path, plim::last_os_error_text()));
    int locked = 0;
    while ((locked = ::flock(lock.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
      if (errno == EWOULDBLOCK) return std::optional<OutputLock>();
      return plim::failure(fmt::format("inventory: {}: {}", path, plim::last_os_error_text()));
    }
    // The holder before may have removed the file between our open and our
    // lock: then the lock we hold is on a file no one else will find.
    struct stat held {};
    struct stat named {};
    if (::fstat(lock.get(), &held) != 0) {
      return plim::failure(fmt::format("inventory: {}: {}", path, plim::last_os_error_text()));
    }
    if (::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      return std::optional<OutputLock>(OutputLock(std::move(lock), path));
    }
  }
}

}  // namespace brisol
