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
// Below the root nothing is reached by its path: a folder is opened relative
// to its parent's descriptor, never through a link, and entered only while
// it is still the folder the listing saw (its device and inode), so that a
// folder swapped for a link while the walk is elsewhere cannot lead it out of
// the tree. A link or file found in its place is answered as what it is; any
// other folder is a `Refused` item. The walker holds the descriptors of the
// root and of the deepest folders on its way down, at most `held_folders`;
// it reopens a parent it let go through "..", or else from the nearest one it
// holds, each step checked the same way.
//
// The walk never fails: what it cannot look at becomes a `Refused` item with
// the system's text, and it goes on. A Walker belongs to one thread.

#include <fcntl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plim/unique_fd.h"
#include "tarvo/listing/pseudo_file_systems.h"

namespace tarvo::inventory {

enum class EntryKind { File, Folder, Link, Cloud, Reparse, Unreachable, Refused };

// The detail of a folder on a pseudo file system.
inline constexpr std::string_view pseudo_file_system_text = "a pseudo file system, not walked";
// The detail of a folder, and the failure of a file, that another took the
// place of after its folder was listed.
inline constexpr std::string_view replaced_text = "replaced since its folder was listed";

// The most folder descriptors one walk holds at once.
inline constexpr std::size_t held_folders = 64;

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
  // The descriptor of the folder that holds the entry, the walker's own and
  // valid until its next call: the entry is opened relative to it by its
  // name. AT_FDCWD (an item made elsewhere) opens the path as it is.
  int folder = AT_FDCWD;
};

class Walker {
 public:
  explicit Walker(std::string root, PseudoFileSystems pseudo = {})
      : root_(std::move(root)), pseudo_(std::move(pseudo)) {}

  // The next item, or none once the walk is over (and from then on).
  std::optional<WalkItem> next();

 private:
  struct Listed {
    std::string path;
    std::uint64_t device = 0;  // as listed
    std::uint64_t inode = 0;
    plim::UniqueFd descriptor;  // let go on deep walks, then reopened
    std::vector<WalkItem> items;
    std::vector<WalkItem> subfolders;
    std::size_t next_item = 0;
    std::size_t next_subfolder = 0;
  };
  // Lists the open folder and answers its own item, or a Refused one.
  WalkItem list_folder(plim::UniqueFd descriptor, const WalkItem& own);
  // Opens a subfolder of the folder on top, or answers what stands there.
  WalkItem enter(WalkItem sub);
  // Lets go of the shallowest held descriptors beyond the bound.
  void let_go();
  // Holds the descriptor of the folder on top again, or answers the Refused
  // item of the folder that is no longer where it was listed (every folder
  // from it up is then dropped).
  std::optional<WalkItem> hold_top(plim::UniqueFd child);
  WalkItem with_folder(WalkItem item) const;

  std::optional<std::string> root_;
  std::vector<Listed> stack_;
  std::size_t held_ = 0;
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
