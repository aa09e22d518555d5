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

namespace {

// A folder below the root is opened only by its name in its parent and never
// through a link.
constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

bool is_listed(int descriptor, std::uint64_t device, std::uint64_t inode) {
  struct stat st {};
  return ::fstat(descriptor, &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

// What stands where a folder was listed, now that it opens as no folder.
WalkItem standing(int parent, const std::string& name, const WalkItem& listed, int open_error) {
  struct stat st {};
  if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return refused(listed.path, plim::last_os_error_text());
  }
  const EntryKind kind = kind_of_mode(st.st_mode);
  if (kind == EntryKind::Folder) return refused(listed.path, plim::os_error_text(open_error));
  WalkItem item;
  item.path = listed.path;
  item.kind = kind;
  item.device = st.st_dev;
  item.inode = st.st_ino;
  if (kind != EntryKind::Link) item.size = static_cast<std::uint64_t>(st.st_size);
  return item;
}

}  // namespace

WalkItem Walker::with_folder(WalkItem item) const {
  item.folder = stack_.back().descriptor.get();
  return item;
}

WalkItem Walker::list_folder(plim::UniqueFd descriptor, const WalkItem& own) {
  const std::string& path = own.path;
  // Its thousands of volatile entries say nothing of files, and reading one
  // may block or never end: an entry says why it was left out.
  if (pseudo_.holds(descriptor.get())) return refused(path, std::string(pseudo_file_system_text));
  // The listing reads through a copy, so that the folder's own descriptor
  // stays to open its entries by.
  const int copy = ::fcntl(descriptor.get(), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return refused(path, plim::last_os_error_text());
  std::unique_ptr<DIR, CloseDir> dir(::fdopendir(copy));
  if (!dir) {
    const int error = errno;
    ::close(copy);
    return refused(path, plim::os_error_text(error));
  }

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
    if (::fstatat(descriptor.get(), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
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
  listed.path = path;
  listed.device = own.device;
  listed.inode = own.inode;
  listed.descriptor = std::move(descriptor);
  stack_.push_back(std::move(listed));
  ++held_;
  let_go();
  WalkItem folder = own;
  folder.kind = EntryKind::Folder;
  folder.size = 0;
  folder.detail.clear();
  folder.folder = AT_FDCWD;
  return folder;
}

WalkItem Walker::enter(WalkItem sub) {
  const int parent = stack_.back().descriptor.get();
  const std::string name(last_name(sub.path));
  plim::UniqueFd descriptor(::openat(parent, name.c_str(), folder_flags));
  if (!descriptor) {
    const int error = errno;
    // A link, or a file, now stands where the folder was listed.
    if (error == ELOOP || error == ENOTDIR) return with_folder(standing(parent, name, sub, error));
    return with_folder(refused(sub.path, plim::os_error_text(error)));
  }
  struct stat st {};
  if (::fstat(descriptor.get(), &st) != 0) return with_folder(refused(sub.path, plim::last_os_error_text()));
  // A listing that could not see the entry's identity gave names alone.
  const bool known = sub.inode != 0 || sub.device != 0;
  if (known && (st.st_dev != sub.device || st.st_ino != sub.inode)) {
    return with_folder(refused(sub.path, std::string(replaced_text)));
  }
  sub.device = st.st_dev;
  sub.inode = st.st_ino;
  return list_folder(std::move(descriptor), sub);
}

void Walker::let_go() {
  // The root is never let go: it was reached by its path, links and all, and
  // the folder on top is the one in use.
  for (std::size_t i = 1; held_ > held_folders && i + 1 < stack_.size(); ++i) {
    if (stack_[i].descriptor) {
      stack_[i].descriptor.reset();
      --held_;
    }
  }
}

std::optional<WalkItem> Walker::hold_top(plim::UniqueFd child) {
  Listed& top = stack_.back();
  // The parent of the folder just walked, unless that folder has moved.
  plim::UniqueFd up(::openat(child.get(), "..", folder_flags));
  if (up && is_listed(up.get(), top.device, top.inode)) {
    top.descriptor = std::move(up);
    ++held_;
    return std::nullopt;
  }
  // Else by name from the nearest folder held, each step checked.
  std::size_t from = stack_.size() - 1;
  while (!stack_[from].descriptor) --from;  // the root is always held
  for (std::size_t i = from + 1; i < stack_.size(); ++i) {
    Listed& level = stack_[i];
    const std::string name(last_name(level.path));
    plim::UniqueFd descriptor(::openat(stack_[i - 1].descriptor.get(), name.c_str(), folder_flags));
    if (!descriptor || !is_listed(descriptor.get(), level.device, level.inode)) {
      const int error = descriptor ? 0 : errno;
      const bool replaced = error == 0 || error == ELOOP || error == ENOTDIR;
      WalkItem lost = refused(level.path, replaced ? std::string(replaced_text) : plim::os_error_text(error));
      // What is left of it and of the folders below it cannot be reached.
      while (stack_.size() > i) {
        if (stack_.back().descriptor) --held_;
        stack_.pop_back();
      }
      return with_folder(std::move(lost));
    }
    level.descriptor = std::move(descriptor);
    ++held_;
  }
  let_go();
  return std::nullopt;
}

std::optional<WalkItem> Walker::next() {
  if (root_) {
    std::string root = std::move(*root_);
    root_.reset();
    if (holds_nul(root)) return refused(root, nul_in_path_text);
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0) return refused(root, plim::last_os_error_text());
    if (!S_ISDIR(st.st_mode)) return refused(root, "not a folder");
    plim::UniqueFd descriptor(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    if (!descriptor) return refused(root, plim::last_os_error_text());
    if (::fstat(descriptor.get(), &st) != 0) return refused(root, plim::last_os_error_text());
    WalkItem own;
    own.path = root;
    own.device = st.st_dev;
    own.inode = st.st_ino;
    return list_folder(std::move(descriptor), own);
  }
  while (!stack_.empty()) {
    Listed& top = stack_.back();
    if (top.next_item < top.items.size()) return with_folder(std::move(top.items[top.next_item++]));
    if (top.next_subfolder < top.subfolders.size())
      return enter(std::move(top.subfolders[top.next_subfolder++]));
    plim::UniqueFd child = std::move(top.descriptor);
    if (child) --held_;
    stack_.pop_back();
    if (!stack_.empty() && !stack_.back().descriptor) {
      if (auto lost = hold_top(std::move(child))) return lost;
    }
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
