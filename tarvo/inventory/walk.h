#pragma once
// The inventory's folder walk: the root, then depth first every entry below
// it. In each folder its non-folder entries come first, then each subfolder
// followed at once by its whole subtree; both by the bytes of their names.
//
// The kind of every entry comes from the folder listing and the entry's own
// status (links are never followed): only ordinary files are `File` and
// only ordinary folders are listed. FIFOs, sockets and devices are reported
// as `Reparse` and never opened, since opening one may block for ever or
// read without end. Folders on the kernel's pseudo file systems (proc,
// sysfs, devtmpfs, ...) are not listed, as in the folder search: each is a
// `Refused` item that says so, the root among them. The root alone follows
// links.
//
// The walk never fails: what it cannot look at becomes a `Refused` item with
// the system's text, and it goes on. A Walker belongs to one thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvo/listing/pseudo_file_systems.h"

namespace tarvo::inventory {

enum class EntryKind { File, Folder, Link, Cloud, Reparse, Unreachable, Refused };

// The detail of a folder on a pseudo file system.
inline constexpr std::string_view pseudo_file_system_text = "a pseudo file system, not walked";

// "File", "Folder", "Link", ...: the record's "kind".
std::string_view kind_name(EntryKind kind);

struct WalkItem {
  std::string path;    // the folder's path, "/" and the name; the root as given
  std::string detail;  // a Refused item's reason, else empty
  std::uint64_t size = 0;  // the listed size; 0 for folders, links and Refused items
  EntryKind kind = EntryKind::File;
  // Which file it is (from the listing), to know the output file by identity.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

class Walker {
 public:
  explicit Walker(std::string root, PseudoFileSystems pseudo = {})
      : root_(std::move(root)), pseudo_(std::move(pseudo)) {}

  // The next item, or none once the walk is over (and from then on).
  std::optional<WalkItem> next();

 private:
  struct Listed {
    std::vector<WalkItem> items;
    std::vector<WalkItem> subfolders;
    std::size_t next_item = 0;
    std::size_t next_subfolder = 0;
  };
  // Lists the folder and answers its own item, or a Refused one.
  WalkItem list_folder(const std::string& path, const WalkItem& own);

  std::optional<std::string> root_;
  std::vector<Listed> stack_;
  PseudoFileSystems pseudo_;
};

inline Walker walk_begin(std::string root) { return Walker(std::move(root)); }
inline std::optional<WalkItem> walk_next(Walker& walker) { return walker.next(); }

// The same path by components: "/" separates, repeated separators count as
// one, "." is skipped but at the start of a relative path, a trailing
// separator is ignored; ".." stays, and names compare byte for byte. No
// file-system access.
bool same_path(std::string_view a, std::string_view b);

}  // namespace tarvo::inventory
