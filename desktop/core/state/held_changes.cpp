#include "desktop/core/state/held_changes.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <thread>

#include "brisol/replace_file.h"
#include "desktop/core/state/held_text_merge.h"
#include "desktop/core/state/log_buffer.h"
#include "plim/os_error.h"
#include "plim/tick_text.h"
#include "plim/unique_fd.h"
#include "tarvo/listing/whole_file.h"

namespace desktop {
namespace {

constexpr std::chrono::seconds lock_wait{5};
constexpr std::chrono::milliseconds lock_look_every{10};
// A settings file is some kilobytes; one past this is no hand edit to merge.
constexpr off_t most_bytes = off_t{4} << 20;

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The lock on the file's folder, held while it stands; none when the folder
// cannot be opened or the lock does not come in time.
class FolderLock {
 public:
  explicit FolderLock(const std::string& path)
      : folder_(::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!folder_) return;
    const auto until = std::chrono::steady_clock::now() + lock_wait;
    while (::flock(folder_.get(), LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if ((error != EWOULDBLOCK && error != EINTR) || std::chrono::steady_clock::now() >= until) {
        folder_.reset();
        return;
      }
      std::this_thread::sleep_for(lock_look_every);
    }
  }

 private:
  plim::UniqueFd folder_;  // closing it lets the lock go
};

plim::Result<void> write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return plim::failure(plim::last_os_error_text());
    }
    if (n == 0) return plim::failure(tarvo::short_write_text);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// Keeps `bytes` in a new file beside `path` under a name no earlier copy
// has; answers the name, or the failure with the name tried.
plim::Result<std::string> keep_copy(const std::string& path, std::string_view bytes, std::string& name) {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  const auto tick = static_cast<std::uint64_t>(std::max<std::int64_t>(0, now.count()));
  const std::string stamped =
      path + ".damaged-" + plim::tick_format(plim::is_tick(tick) ? tick : 0, "YYYY-MM-DDThh24-mm-ss-tttZ");
  for (int count = 1; count <= 100; ++count) {
    name = count == 1 ? stamped : stamped + "-" + std::to_string(count);
    const plim::UniqueFd out(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    if (!out) {
      if (errno == EEXIST) continue;
      return plim::failure(plim::last_os_error_text());
    }
    if (auto written = write_all(out.get(), bytes); !written) {
      ::unlink(name.c_str());
      return plim::failure(std::move(written.error()));
    }
    if (::fsync(out.get()) != 0) {
      const int error = errno;
      ::unlink(name.c_str());
      return plim::failure(plim::os_error_text(error));
    }
    return name;
  }
  return plim::failure(plim::os_error_text(EEXIST));
}

}  // namespace

plim::Result<void> write_held_changes(const std::string& path, const std::string& base,
                                      const std::string& held) {
  const FolderLock lock(path);

  // The file as it stands now: none, or its bytes. Anything else is written
  // whole, as a hold without a base is.
  std::optional<std::string> disk;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return brisol::replace_file(path, held);
  } else {
    if (!S_ISREG(st.st_mode)) return brisol::replace_file(path, held);
    if (st.st_size > most_bytes) {
      return plim::failure(fmt::format("settings: {} holds more than {} bytes, so it was left as it is", path,
                                       static_cast<long long>(most_bytes)));
    }
    auto read = tarvo::file_read(path);
    if (!read) return brisol::replace_file(path, held);
    disk = std::move(*read);
  }

  const HeldTextPlan plan = held_text_plan(base, held, disk);
  if (plan.step == HeldTextStep::nothing) return {};
  if (plan.step == HeldTextStep::keep_then_write) {
    std::string copy;
    auto kept = keep_copy(path, *disk, copy);
    if (!kept) {
      return plim::failure(
          fmt::format("settings: {} is not of the form the program writes, and keeping a copy at {} said: "
                      "{}, so it was left as it is",
                      path, copy, kept.error()));
    }
    process_log().line(
        fmt::format("settings: {} was not of the form the program writes, so what it held was kept in {} and "
                    "this window's "
                    "settings written in its place",
                    path, copy));
  }
  return brisol::replace_file(path, plan.text);
}

}  // namespace desktop
