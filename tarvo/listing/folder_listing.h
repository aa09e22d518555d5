#pragma once
// Folder listings: the entries of one folder in the order the system gives
// them, never "." or "..", nothing sorted.
//
// Every figure comes from the listing itself: an entry is classified by the
// type the listing records (asked of the entry's own status only when the
// file system does not record it), and a link is reported, never followed.
// Opening the folder is the only failure; a failure in the middle of a
// listing ends it there, and the entries met before it stand.
//
// Failures are the system's text with " (os error N)" and nothing else: no
// path, no context. Listings keep no state and take no lock.

#include <dirent.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plim/result.h"
#include "tarvo/listing/extension_key.h"
#include "tarvo/listing/file_time.h"

namespace tarvo {

// Exactly one of is_file, is_dir and is_symlink is true: a link is a link
// whatever it points at, and FIFOs, sockets and devices are files.
struct FolderEntry {
  std::string name;  // the system's bytes, UTF-8 or not (plim/byte_escapes.h)
  bool is_file = false;
  bool is_dir = false;
  bool is_symlink = false;
  std::uint64_t size = 0;  // 0 for folders
  FileMillis mtime = 0;
};

// A folder's count of matching files and its subfolders, leaving out every
// name that begins with "." and every link.
struct FolderPeek {
  static constexpr std::uint32_t most_files = 4294967295u;
  std::uint32_t files = 0;  // stays at most_files once there
  std::vector<std::string> folders;  // the system's bytes, as FolderEntry's name
};

enum class EntryKind { File, Folder, Link };

// One open folder, read once from start to end.
class FolderReader {
 public:
  static plim::Result<FolderReader> open(const std::string& path);

  struct Entry {
    std::string_view name;  // the system's bytes, ended by a NUL; valid until the next call
    EntryKind kind;
  };
  // The next entry, or false at the end (or at a failure, which ends it).
  bool next(Entry& entry);

  int descriptor() const;

 private:
  struct Close {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  explicit FolderReader(DIR* dir) : dir_(dir) {}
  std::unique_ptr<DIR, Close> dir_;
};

plim::Result<std::vector<FolderEntry>> folder_entries(const std::string& path);

// The peek of an open folder, read to its end.
FolderPeek peek_reader(FolderReader& reader, const ExtensionSet& set);

plim::Result<FolderPeek> peek_listing(const std::string& path, const ExtensionSet& set);

plim::Result<FolderPeek> peek_folder(const std::string& path, const std::vector<std::string>& extensions);

}  // namespace tarvo
