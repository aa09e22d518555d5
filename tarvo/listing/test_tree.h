#pragma once
// For the listing tests: small folder trees made in a temporary folder, and a
// child process confined to one of them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace tarvo::testing {

// Binds a socket at `path` and closes it: the socket file stays behind.
inline bool make_socket_file(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

class TempTree {
 public:
  TempTree() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vamu-tree-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
  }
  ~TempTree() {
    // Unreadable folders made by a test must be opened again to be removed.
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0700);
    }
    ::chmod(root_.c_str(), 0700);
    std::filesystem::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const {
    return relative.empty() ? root_ : root_ + "/" + relative;
  }

  std::string folder(const std::string& relative) {
    std::filesystem::create_directories(path(relative));
    return path(relative);
  }
  std::string file(const std::string& relative, const std::string& bytes = "") {
    const std::string p = path(relative);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return p;
  }
  std::string link(const std::string& relative, const std::string& target) {
    const std::string p = path(relative);
    if (::symlink(target.c_str(), p.c_str()) != 0) std::abort();
    return p;
  }
  std::string fifo(const std::string& relative) {
    const std::string p = path(relative);
    if (::mkfifo(p.c_str(), 0600) != 0) std::abort();
    return p;
  }
  std::string socket_file(const std::string& relative) {
    const std::string p = path(relative);
    if (!make_socket_file(p)) std::abort();
    return p;
  }

 private:
  std::string root_;
};

inline bool write_whole(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// Makes `root` this process's "/" and drops every capability, so that a walk
// cannot leave the tree and permissions hold even for root.
inline bool confine_to(const std::string& root) {
  if (::geteuid() != 0) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    if (!write_whole("/proc/self/setgroups", "deny") ||
        !write_whole("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_whole("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return false;
    }
  }
  if (::chroot(root.c_str()) != 0 || ::chdir("/") != 0) return false;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[2] = {};
  return ::syscall(SYS_capset, &header, none) == 0;
}

enum class Confined { Passed, Failed, Unavailable };

// Runs `body` in a child confined to `root`; its EXPECTs print as usual and
// decide the outcome.
template <class Body>
Confined in_confined_child(const std::string& root, Body body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return Confined::Unavailable;
  if (child == 0) {
    if (!confine_to(root)) ::_exit(77);
    try {
      body();
    } catch (...) {
      ADD_FAILURE() << "the confined child threw";
    }
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return Confined::Failed;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return Confined::Unavailable;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Confined::Passed : Confined::Failed;
}

// The usual use: skips when the machine cannot confine a child.
#define VAMU_IN_CONFINED_CHILD(root, ...)                                                       \
  do {                                                                                          \
    const auto confined_outcome = ::tarvo::testing::in_confined_child(root, __VA_ARGS__);       \
    if (confined_outcome == ::tarvo::testing::Confined::Unavailable)                            \
      GTEST_SKIP() << "this machine cannot confine a child to a folder without its privileges"; \
    EXPECT_EQ(confined_outcome, ::tarvo::testing::Confined::Passed)                             \
        << "the confined child's failures are above";                                           \
  } while (false)

}  // namespace tarvo::testing
