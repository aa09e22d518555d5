#pragma once
// The figures of one path itself: a final link is described, never followed.
// Failures are the system's text with " (os error N)".

#include <cstdint>
#include <string>

#include "plim/result.h"
#include "tarvo/listing/file_time.h"

namespace tarvo {

struct PathStat {
  bool is_file = false;     // neither a folder nor a link
  bool is_dir = false;      // a folder that is not a link
  bool is_symlink = false;  // a link, whatever it points at
  std::uint64_t size = 0;   // 0 for folders; a link's own size
  FileMillis atime = 0;
  FileMillis mtime = 0;
  FileMillis birthtime = 0;  // 0 where the file system keeps none
};

plim::Result<PathStat> path_stat(const std::string& path);

// Where a link leads: the path with every link on the way resolved; "" when
// it leads to nothing that exists, and for anything that is no link. Kept apart from path_stat: reading a
// link counts as an access of it, which moves its access time.
std::string link_target(const std::string& link);

}  // namespace tarvo
