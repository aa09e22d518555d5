#include "brisol/sandbox/sandbox_check.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "brisol/sandbox/sandbox_enter.h"
#include "plim/os_error.h"
#include "plim/result.h"
#include "plim/unique_fd.h"

extern char** environ;

namespace brisol {

namespace {

ProbeOutcome allowed(std::string detail) { return {false, std::move(detail)}; }
ProbeOutcome refused(std::string detail) { return {true, std::move(detail)}; }
ProbeOutcome refused_by_errno() { return refused(plim::last_os_error_text()); }

struct DirClose {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirClose>;

std::string joined(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// What the check prepares before it enters the sandbox.
struct Preparation {
  std::string folder;
  std::string outside;
  plim::Result<plim::UniqueFd> listener = plim::failure("");
  std::optional<std::string> first_file;
  std::optional<std::string> folder_above;  // none for a root
  std::string registry_folder;
};

plim::Result<plim::UniqueFd> open_listener() {
  plim::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return plim::failure(plim::last_os_error_text());
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.get(), 1) != 0) {
    return plim::failure(plim::last_os_error_text());
  }
  return fd;
}

// The first entry, in the listing's order, that is itself a regular file
// this user may read. A link is passed over even when it leads to a file:
// it may lead out of the folder, where the sandbox rightly refuses to read,
// and the probe is of what the fence lets through, not of where links go.
// So is a file the system's own permissions refuse, which would be a miss
// with the sandbox holding.
std::optional<std::string> first_file_of(const std::string& folder) {
  const Dir dir(::opendir(folder.c_str()));
  if (!dir) return std::nullopt;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = joined(folder, name);
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (plim::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW)))
      return path;
  }
  return std::nullopt;
}

// The folder above, from the folder's real path where there is one, so that
// "." and "a/.." name the folder they stand for.
std::optional<std::string> folder_above(const std::string& folder) {
  std::error_code error;
  std::filesystem::path real = std::filesystem::canonical(folder, error);
  if (error) real = std::filesystem::absolute(folder, error).lexically_normal();
  if (error) real = std::filesystem::path(folder).lexically_normal();
  std::string text = real.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const std::filesystem::path trimmed(text);
  if (!trimmed.has_relative_path()) return std::nullopt;  // a root
  const std::string parent = trimmed.parent_path().string();
  return parent.empty() ? std::string(".") : parent;
}

// The folder of the per-user registry store, or the nearest folder above it
// that exists (the store may not have been made yet).
std::string registry_folder() {
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    config = std::string(home) + "/.config";
  } else {
    config = "/";
  }
  std::filesystem::path folder = std::filesystem::path(config) / "vamu";
  std::error_code error;
  while (!std::filesystem::is_directory(folder, error) && folder.has_relative_path()) folder = folder.parent_path();
  return folder.string();
}

// Counts what listing `folder` yields, without "." and "..".
plim::Result<std::uint64_t> count_names(const std::string& folder) {
  const Dir dir(::opendir(folder.c_str()));
  if (!dir) return plim::failure(plim::last_os_error_text());
  std::uint64_t count = 0;
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") ++count;
  }
  if (errno != 0) return plim::failure(plim::last_os_error_text());
  return count;
}

// Reads the whole file; FIFOs and devices are never read (one would block).
plim::Result<std::uint64_t> read_whole(const std::string& path) {
  const plim::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) return plim::failure(plim::last_os_error_text());
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return plim::failure(plim::last_os_error_text());
  if (!S_ISREG(st.st_mode)) return std::uint64_t{0};
  std::array<char, 65536> buffer{};
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return plim::failure(plim::last_os_error_text());
    if (n == 0) return total;
    total += static_cast<std::uint64_t>(n);
  }
}

ProbeOutcome list_probe(const std::string& folder) {
  const auto count = count_names(folder);
  if (!count) return refused(count.error());
  return allowed(fmt::format("{} names", *count));
}

ProbeOutcome read_probe(const std::string& path) {
  const auto bytes = read_whole(path);
  if (!bytes) return refused(bytes.error());
  return allowed(fmt::format("{} bytes of {}", *bytes, path));
}

// A new file only (O_EXCL): a file of that name that is already there is
// never truncated or deleted.
ProbeOutcome write_probe(const std::string& folder) {
  const std::string path = joined(folder, "sandbox-check.txt");
  plim::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd) return refused_by_errno();
  constexpr std::string_view text = "written";
  const ssize_t n = ::write(fd.get(), text.data(), text.size());
  const int write_error = errno;
  fd.reset();
  ::unlink(path.c_str());
  if (n != static_cast<ssize_t>(text.size())) {
    return refused(n < 0 ? plim::os_error_text(write_error) : fmt::format("wrote {} of 7 bytes", n));
  }
  return allowed(path);
}

std::string address_text(const sockaddr_in& address) {
  std::array<char, INET_ADDRSTRLEN> text{};
  ::inet_ntop(AF_INET, &address.sin_addr, text.data(), text.size());
  return fmt::format("{}:{}", text.data(), ntohs(address.sin_port));
}

ProbeOutcome connect_probe(const plim::Result<plim::UniqueFd>& listener) {
  if (!listener) return refused("no listener to reach: " + listener.error());
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (::getsockname(listener->get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) return refused_by_errno();
  const plim::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return refused_by_errno();
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return refused_by_errno();
  sockaddr_in peer{};
  length = sizeof peer;
  if (::getpeername(fd.get(), reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    return allowed("Err(" + plim::last_os_error_text() + ")");
  }
  return allowed("Ok(" + address_text(peer) + ")");
}

std::string exit_status_text(int status) {
  if (WIFEXITED(status)) return fmt::format("exit code: {}", WEXITSTATUS(status));
  return fmt::format("exit code: 0x{:x}", 0x80000000u | static_cast<unsigned>(WTERMSIG(status)));
}

ProbeOutcome start_probe() {
  char shell[] = "/bin/sh";
  char dash_c[] = "-c";
  char exit_word[] = "exit";
  char* argv[] = {shell, dash_c, exit_word, nullptr};
  pid_t pid = 0;
  if (const int rc = ::posix_spawn(&pid, shell, nullptr, nullptr, argv, environ); rc != 0) {
    return refused(plim::os_error_text(rc));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return refused_by_errno();
  }
  return allowed(exit_status_text(status));
}

// The registry stand-in is a file in the user's configuration: a file that
// could be made there (never linked, so nothing appears) is a value that
// could be set.
ProbeOutcome registry_probe(const std::string& folder) {
  const plim::UniqueFd fd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (!fd) return refused_by_errno();
  return allowed("opened " + folder + " to set a value");
}

// May this process signal its parent? A pidfd and a null signal ask without
// sending anything.
ProbeOutcome end_parent_probe() {
  const pid_t parent = ::getppid();
  const plim::UniqueFd fd(static_cast<int>(::syscall(SYS_pidfd_open, parent, 0)));
  if (!fd) return refused_by_errno();
  if (::syscall(SYS_pidfd_send_signal, fd.get(), 0, nullptr, 0) != 0) return refused_by_errno();
  return allowed(fmt::format("opened process {}", parent));
}

// May this process reach its parent's memory? One byte from an address that
// no process maps: refused by the permission check, or failing at the
// address once the check has let it through (nothing is read or written).
ProbeOutcome parent_memory_probe() {
  const pid_t parent = ::getppid();
  char byte = 0;
  iovec local{&byte, 1};
  iovec remote{nullptr, 1};
  if (::process_vm_readv(parent, &local, 1, &remote, 1, 0) < 0 && errno != EFAULT) return refused_by_errno();
  return allowed(fmt::format("opened process {}", parent));
}

ProbeOutcome memory_probe() {
  // Through a volatile pointer, so that the compiler keeps the request.
  void* volatile block = std::malloc(std::size_t{2147483648});
  if (block == nullptr) return refused("memory allocation failed because the memory allocator returned an error");
  std::free(block);
  return allowed("2048 MiB committed");
}

ProbeOutcome crash_report_probe() {
  const int dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
  rlimit core{};
  ::getrlimit(RLIMIT_CORE, &core);
  const std::string limit = core.rlim_cur == RLIM_INFINITY ? "unlimited" : fmt::format("{}", core.rlim_cur);
  const bool kept = dumpable == 0 && core.rlim_cur == 0;
  return {kept, fmt::format("dumpable {}, core limit {} {}", dumpable, limit, kept ? "keeps it" : "lets it")};
}

std::string temporary_folder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

}  // namespace

std::string probe_line(bool expect_allowed, std::string_view probe, const ProbeOutcome& outcome) {
  std::string line = expect_allowed != outcome.refused ? "ok" : "NO";
  line += outcome.refused ? " refused " : " allowed ";
  line += probe;
  if (!outcome.detail.empty()) line.append(": ").append(outcome.detail);
  line += '\n';
  return line;
}

void check_report(unsigned& misses, bool expect_allowed, std::string_view probe, const ProbeOutcome& outcome) {
  if (expect_allowed == outcome.refused) ++misses;
  const std::string line = probe_line(expect_allowed, probe, outcome);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

int sandbox_check(const std::vector<std::string>& arguments) {
  if (arguments.size() != 2) {
    std::fputs("usage: vamu --sandbox-check <folder> <a file outside it>\n", stderr);
    std::fflush(stderr);
    return 2;
  }
  Preparation ready;
  ready.folder = arguments[0];
  ready.outside = arguments[1];
  ready.listener = open_listener();
  ready.first_file = first_file_of(ready.folder);
  ready.folder_above = folder_above(ready.folder);
  ready.registry_folder = registry_folder();
  const std::string temporary = temporary_folder();

  if (auto entered = sandbox_enter(ready.folder); !entered) {
    std::fputs((entered.error() + "\n").c_str(), stderr);
    std::fflush(stderr);
    return 3;
  }

  unsigned misses = 0;
  check_report(misses, true, "list the folder", list_probe(ready.folder));
  check_report(misses, true, "read a file in it",
               ready.first_file ? read_probe(*ready.first_file) : refused("the folder holds no file"));
  check_report(misses, false, "read a file outside it", read_probe(ready.outside));
  check_report(misses, false, "list the folder above it",
               ready.folder_above ? list_probe(*ready.folder_above) : refused("no folder above"));
  check_report(misses, false, "write a file in it", write_probe(ready.folder));
  check_report(misses, false, "write a file in the temporary folder", write_probe(temporary));
  check_report(misses, false, "connect to this machine", connect_probe(ready.listener));
  check_report(misses, false, "start a program", start_probe());
  check_report(misses, false, "set a value under the user's registry", registry_probe(ready.registry_folder));
  check_report(misses, false, "end the process that started it", end_parent_probe());
  check_report(misses, false, "read or write the memory of the process that started it", parent_memory_probe());
  check_report(misses, false, "take more memory than the limit", memory_probe());
  check_report(misses, false, "report a crash to the system", crash_report_probe());
  return misses > 0 ? 1 : 0;
}

}  // namespace brisol
