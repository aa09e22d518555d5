/*
 * Makes launches of the program take turns through an flock on a file in a data folder. The file's
 * modification time holds the start time of the last launch without a note that took the turn, so
 * a launch started close to it is answered as a duplicate. A taken turn carries the open lock
 * file, and WindowTurn can hold it until release. The lock lasts as long as that open file does.
 */
#include "desktop/core/windows/window_turn.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <vector>

namespace desktop {
namespace {

// Start times up to and including 200 ms apart count as one launch.
constexpr std::int64_t recent_ns = 200'000'000;

bool stamp(int fd, std::int64_t ns) {
  // The access time is left alone. The stamp is split into seconds and the rest: 1'500'000'000
  // becomes 1 s and 500'000'000 ns.
  const timespec times[2] = {
      {0, UTIME_OMIT}, {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)}};
  return ::futimens(fd, times) == 0;
}

// Makes the folder and its missing parents, private to the user.
bool make_folders(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') return false;
  // Starts after the root slash, so "/a/b" makes "/a" and then "/a/b". The last round has no slash
  // left, and substr then gives the whole path.
  for (std::size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) break;
  }
  // mkdir also reports EEXIST for a plain file, so the end result is checked to be a folder.
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

plim::UniqueFd open_existing(const std::string& path) {
  return plim::UniqueFd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
}

// A new lock file must carry 1970 from the moment it can be seen: were it
// made in place and stamped after, a copy could read the fresh time between
// the two and fold into a launch that never stamped. So it is made under a
// name of its own, stamped, and then linked into place.
plim::UniqueFd open_lock_file(const std::string& folder) {
  const std::string path = folder + "/" + window_turn_file_name;
  std::string temporary = path + ".XXXXXX";
  plim::UniqueFd made(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!made) return open_existing(path);
  ::fchmod(made.get(), 0644);
  stamp(made.get(), 0);
  const int linked = ::link(temporary.c_str(), path.c_str());
  // Saved at once, because unlink may overwrite errno.
  const int link_error = errno;
  ::unlink(temporary.c_str());
  // The descriptor still refers to the linked file after its temporary name is gone.
  if (linked == 0) return made;
  // Another launch linked its file first, and all must lock that same one.
  if (link_error == EEXIST) return open_existing(path);
  // A file system without hard links: make it in place after all.
  plim::UniqueFd fresh(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fresh) {
    stamp(fresh.get(), 0);
    return fresh;
  }
  return open_existing(path);
}

}  // namespace

bool turn_is_recent(int lock_file, std::int64_t start_ns) {
  struct stat st {};
  if (::fstat(lock_file, &st) != 0) return false;
  const std::int64_t stamp_ns =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  // The stamp may be later than this start, as launches need not get the turn in the order they
  // began.
  const std::int64_t apart = stamp_ns > start_ns ? stamp_ns - start_ns : start_ns - stamp_ns;
  return apart <= recent_ns;
}

Turn take_window_turn(const std::string& folder, Note note, std::int64_t start_ns, const TurnTiming& timing) {
  if (!make_folders(folder)) return {};
  plim::UniqueFd file = open_lock_file(folder);
  if (!file) return {};
  const auto began = std::chrono::steady_clock::now();
  for (;;) {
    // Checked before locking, so a duplicate can leave without waiting for the holder.
    if (note == Note::Without && turn_is_recent(file.get(), start_ns)) return {TurnOutcome::Duplicate, {}};
    if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
      if (note == Note::With) return {TurnOutcome::Taken, std::move(file)};
      // Checked again under the lock, since another launch may have stamped the file in between. A
      // launch with a note neither checks nor stamps.
      if (turn_is_recent(file.get(), start_ns)) return {TurnOutcome::Duplicate, {}};
      stamp(file.get(), start_ns);
      return {TurnOutcome::Taken, std::move(file)};
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return {};
    const auto waited =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began);
    // Whole seconds are cut off, so with a limit of 5 a wait of 5.9 s goes on and one of 6 s gives
    // up.
    if (waited > timing.give_up_after_whole_seconds_above) return {};
    std::this_thread::sleep_for(timing.poll);
  }
}

std::string local_data_folder(const std::string& identifier) {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // Relative paths are passed over here and for HOME, and the password database comes last. With
  // no absolute path found the result is empty, which make_folders refuses.
  if (data_home != nullptr && data_home[0] == '/') return std::string(data_home) + "/" + identifier;
  std::string home;
  if (const char* env_home = std::getenv("HOME"); env_home != nullptr && env_home[0] == '/') {
    home = env_home;
  } else {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
      home = found->pw_dir;
    }
  }
  if (home.empty()) return {};
  return home + "/.local/share/" + identifier;
}

void WindowTurn::hold(plim::UniqueFd lock_file) {
  // Declared outside the block so that the earlier file is let go after the mutex is free.
  plim::UniqueFd earlier;
  {
    std::lock_guard guard(lock_);
    earlier = std::exchange(held_, std::move(lock_file));
  }
}

void WindowTurn::release() {
  plim::UniqueFd held;
  {
    std::lock_guard guard(lock_);
    held = std::move(held_);
  }
}

bool WindowTurn::holding() const {
  std::lock_guard guard(lock_);
  return static_cast<bool>(held_);
}

WindowTurn& window_turn() {
  static WindowTurn turn;
  return turn;
}

}  // namespace desktop
