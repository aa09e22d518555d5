#pragma once
// The folder search behind the contact sheet's pager: from one folder it walks
// the folder tree forward in depth-first pre-order, or backward in the reverse
// order, and answers the folders with matching files that it met.
//
// The tree: a folder comes before its subfolders, and the subfolders of a
// folder come in ascending order of their names' bytes, each with its
// whole subtree before the next. Only what a peek keeps is part of the tree
// (no name beginning with ".", no link), so the walk cannot loop; folders on
// pseudo file systems are listed as empty.
//
// One call does a bounded amount of work: it stops after `want` folders found
// or after about `examine` folders listed, and the next call resumes from the
// folder where it stopped. Nothing is kept between calls: the place in each
// ancestor is found again by a binary search of its sorted names.
//
// A folder that cannot be listed counts in `refused` and is never a failure.
// Each call stands alone on its own thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tarvo/listing/extension_key.h"
#include "tarvo/listing/pseudo_file_systems.h"

namespace tarvo {

struct FoundFolder {
  std::string path;  // the folder's bytes, UTF-8 or not (plim/byte_escapes.h)
  std::uint32_t files = 0;
  friend bool operator==(const FoundFolder&, const FoundFolder&) = default;
};

struct FoundFolders {
  std::vector<FoundFolder> folders;  // in the order met
  std::string stopped;               // the folder to go on from; "" when the walk ran out
  bool done = false;                 // nothing is left in the asked direction
  std::uint32_t examined = 0;        // folders listed, failures included
  std::uint32_t refused = 0;         // listings that failed
};

enum class Direction { Forward, Backward };

// The state of one call. The counters stay at their largest value once there.
struct SearchContext {
  ExtensionSet extensions;
  std::uint32_t examined = 0;
  std::uint32_t refused = 0;
  PseudoFileSystems pseudo;
};

struct SearchListing {
  std::uint32_t files = 0;
  std::vector<std::string> names;  // the subfolders, sorted by their bytes
};

// Lists one folder for the walk; a failure answers an empty listing.
SearchListing search_list(SearchContext& context, const std::string& path);

// The ancestors of a path, its parent first up to the root, the path itself
// left out. "/" is the only separator; a trailing one is ignored.
std::vector<std::string> path_ancestors(std::string_view path);

FoundFolders folder_search(std::string_view from, Direction direction, SearchContext& context,
                           std::uint32_t want, std::uint32_t examine);

}  // namespace tarvo
