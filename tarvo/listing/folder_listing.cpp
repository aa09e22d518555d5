/*
 * Reads a folder through one open directory stream and shapes the result in two ways: full entries
 * with size and time, or a count of matching files with the subfolders' names. Both go through the
 * same reader, so they agree on how opening fails and on leaving out the dot entries. Full entries
 * ask the status of each entry as well; a peek takes the type from the listing and asks the status
 * only where the type is unknown, which saves a system call per entry.
 */
#include "tarvo/listing/folder_listing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "plim/os_error.h"
#include "tarvo/listing/system_path.h"

namespace tarvo {
namespace {

EntryKind kind_of_mode(mode_t mode) {
  if (S_ISLNK(mode)) return EntryKind::Link;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  return EntryKind::File;
}

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

plim::Result<FolderReader> FolderReader::open(const std::string& path) {
  // c_str() ends at the first NUL, so "empty\0x" would otherwise open "empty".
  if (holds_nul(path)) return plim::failure(nul_in_path_text);
  // O_DIRECTORY makes a FIFO or a plain file fail at once with ENOTDIR; opening a FIFO for reading
  // could otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return plim::failure(plim::last_os_error_text());
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    // fdopendir takes over the descriptor only when it succeeds, so it is closed here. errno is
    // saved first because close may change it.
    const int error = errno;
    ::close(fd);
    return plim::failure(plim::os_error_text(error));
  }
  return FolderReader(dir);
}

// The stream keeps owning this descriptor: a caller may use it for lookups but must not close it.
int FolderReader::descriptor() const { return ::dirfd(dir_.get()); }

bool FolderReader::next(Entry& entry) {
  for (;;) {
    const dirent* d = ::readdir(dir_.get());
    if (d == nullptr) return false;
    if (is_dot_or_dot_dot(d->d_name)) continue;
    entry.name = d->d_name;
    switch (d->d_type) {
      case DT_DIR:
        entry.kind = EntryKind::Folder;
        break;
      case DT_LNK:
        entry.kind = EntryKind::Link;
        break;
      case DT_UNKNOWN: {
        // Some file systems do not record the type in the listing.
        struct stat st {};
        if (::fstatat(descriptor(), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
          entry.kind = kind_of_mode(st.st_mode);
        } else {
          entry.kind = EntryKind::File;
        }
        break;
      }
      default:
        entry.kind = EntryKind::File;
        break;
    }
    return true;
  }
}

plim::Result<std::vector<FolderEntry>> folder_entries(const std::string& path) {
  auto reader = FolderReader::open(path);
  if (!reader) return plim::failure(std::move(reader.error()));
  std::vector<FolderEntry> entries;
  FolderReader::Entry e{};
  while (reader->next(e)) {
    FolderEntry out;
    // Copied now, because the view points into the stream's buffer, which the next readdir may
    // overwrite.
    out.name = std::string(e.name);
    struct stat st {};
    EntryKind kind = e.kind;
    // Size and time need the entry's status; a folder that may be listed but
    // not searched gives names only.
    if (::fstatat(reader->descriptor(), e.name.data(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      // The status is newer than the listing's type and replaces it, so kind, size and time
      // describe the same moment.
      kind = kind_of_mode(st.st_mode);
      if (kind != EntryKind::Folder) out.size = static_cast<std::uint64_t>(st.st_size);
      out.mtime = file_millis(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    }
    out.is_symlink = kind == EntryKind::Link;
    out.is_dir = kind == EntryKind::Folder;
    out.is_file = kind == EntryKind::File;
    entries.push_back(std::move(out));
  }
  return entries;
}

FolderPeek peek_reader(FolderReader& reader, const ExtensionSet& set) {
  FolderPeek peek;
  FolderReader::Entry e{};
  while (reader.next(e)) {
    if (e.name.front() == '.') continue;
    switch (e.kind) {
      case EntryKind::Link:
        break;
      case EntryKind::Folder:
        peek.folders.emplace_back(e.name);
        break;
      case EntryKind::File:
        // The limit is tested first, so a full count stays at 4294967295 instead of wrapping to 0.
        if (peek.files < FolderPeek::most_files && extension_counts(set, e.name)) ++peek.files;
        break;
    }
  }
  return peek;
}

plim::Result<FolderPeek> peek_listing(const std::string& path, const ExtensionSet& set) {
  auto reader = FolderReader::open(path);
  if (!reader) return plim::failure(std::move(reader.error()));
  return peek_reader(*reader, set);
}

plim::Result<FolderPeek> peek_folder(const std::string& path, const std::vector<std::string>& extensions) {
  return peek_listing(path, extension_set(extensions));
}

}  // namespace tarvo
