#include "tarvo/listing/path_stat.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "plim/os_error.h"
#include "tarvo/listing/system_path.h"

namespace tarvo {
namespace {

FileMillis millis_of(const statx_timestamp& t) { return file_millis(t.tv_sec, t.tv_nsec); }

}  // namespace

plim::Result<PathStat> path_stat(const std::string& path) {
  if (holds_nul(path)) return plim::failure(nul_in_path_text);
  struct statx st {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
    return plim::failure(plim::last_os_error_text());
  }
  PathStat out;
  out.is_symlink = S_ISLNK(st.stx_mode);
  out.is_dir = S_ISDIR(st.stx_mode);
  out.is_file = !out.is_symlink && !out.is_dir;
  out.size = out.is_dir ? 0 : st.stx_size;
  out.atime = millis_of(st.stx_atime);
  out.mtime = millis_of(st.stx_mtime);
  if ((st.stx_mask & STATX_BTIME) != 0) out.birthtime = millis_of(st.stx_btime);
  return out;
}

std::string link_target(const std::string& link) {
  struct stat st {};
  if (holds_nul(link) || ::lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(link.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

}  // namespace tarvo
