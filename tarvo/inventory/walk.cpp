#include "tarvo/inventory/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "plim/os_error.h"
#include "tarvo/listing/system_path.h"

namespace tarvo::inventory {
namespace {

struct CloseDir {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

std::string_view last_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

WalkItem refused(std::string path, std::string detail) {
  WalkItem item;
  item.path = std::move(path);
  item.detail = std::move(detail);
  item.kind = EntryKind::Refused;
  return item;
}

EntryKind kind_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Reparse;  // FIFOs, sockets, devices
}

EntryKind kind_of_type(unsigned char type) {
  switch (type) {
    case DT_REG: return EntryKind::File;
    case DT_DIR: return EntryKind::Folder;
    case DT_LNK: return EntryKind::Link;
    case DT_UNKNOWN: return EntryKind::File;  // opening it tells the rest
    default: return EntryKind::Reparse;
  }
}

bool by_name(const WalkItem& a, const WalkItem& b) { return last_name(a.path) < last_name(b.path); }

}  // namespace

std::string_view kind_name(EntryKind kind) {
  switch (kind) {
    case EntryKind::File: return "File";
    case EntryKind::Folder: return "Folder";
    case EntryKind::Link: return "Link";
    case EntryKind::Cloud: return "Cloud";
    case EntryKind::Reparse: return "Reparse";
    case EntryKind::Unreachable: return "Unreachable";
    case EntryKind::Refused: return "Refused";
  }
  return "Refused";
}

WalkItem Walker::list_folder(const std::string& path, const WalkItem& own) {
  if (holds_nul(path)) return refused(path, nul_in_path_text);
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return refused(path, plim::last_os_error_text());
  std::unique_ptr<DIR, CloseDir> dir(::fdopendir(fd));
  if (!dir) {
    const int error = errno;
    ::close(fd);
    return refused(path, plim::os_error_text(error));
  }
  // Its thousands of volatile entries say nothing of files, and reading one
  // may block or never end: an entry says why it was left out.
  if (pseudo_.holds(fd)) return refused(path, std::string(pseudo_file_system_text));

  Listed listed;
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir.get());
    if (d == nullptr) {
      if (errno != 0) listed.items.push_back(refused(path, plim::os_error_text(errno)));
      break;
    }
    const std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    WalkItem item;
    item.path = joined(path, name);
    struct stat st {};
    if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      item.kind = kind_of_mode(st.st_mode);
      item.device = st.st_dev;
      item.inode = st.st_ino;
      if (item.kind != EntryKind::Folder && item.kind != EntryKind::Link) {
        item.size = static_cast<std::uint64_t>(st.st_size);
      }
    } else if (errno == ENOENT) {
      continue;  // gone since the listing named it
    } else {
      // A folder that may be listed but not searched gives names alone.
      item.kind = kind_of_type(d->d_type);
    }
    if (item.kind == EntryKind::Folder) {
      listed.subfolders.push_back(std::move(item));
    } else {
      listed.items.push_back(std::move(item));
    }
  }
  std::stable_sort(listed.items.begin(), listed.items.end(), by_name);
  std::stable_sort(listed.subfolders.begin(), listed.subfolders.end(), by_name);
  stack_.push_back(std::move(listed));
  WalkItem folder = own;
  folder.path = path;
  folder.kind = EntryKind::Folder;
  folder.size = 0;
  folder.detail.clear();
  return folder;
}

std::optional<WalkItem> Walker::next() {
  if (root_) {
    std::string root = std::move(*root_);
    root_.reset();
    if (holds_nul(root)) return refused(root, nul_in_path_text);
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0) return refused(root, plim::last_os_error_text());
    if (!S_ISDIR(st.st_mode)) return refused(root, "not a folder");
    WalkItem own;
    own.device = st.st_dev;
    own.inode = st.st_ino;
    return list_folder(root, own);
  }
  while (!stack_.empty()) {
    Listed& top = stack_.back();
    if (top.next_item < top.items.size()) return std::move(top.items[top.next_item++]);
    if (top.next_subfolder < top.subfolders.size()) {
      WalkItem sub = std::move(top.subfolders[top.next_subfolder++]);
      const std::string path = sub.path;
      return list_folder(path, sub);
    }
    stack_.pop_back();
  }
  return std::nullopt;
}

namespace {

// Components of a path: a leading "" stands for the root of an absolute one.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  const bool absolute = !path.empty() && path.front() == '/';
  if (absolute) parts.emplace_back();
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    if (i >= path.size()) break;
    const std::size_t end = std::min(path.find('/', i), path.size());
    const std::string_view part = path.substr(i, end - i);
    // "." names nothing of its own but where a relative path begins.
    if (part != "." || (!absolute && parts.empty())) parts.push_back(part);
    i = end;
  }
  return parts;
}

}  // namespace

bool same_path(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return components(a) == components(b);
}

}  // namespace tarvo::inventory
