#pragma once
// What a path names, links followed: the one look the disk commands, the
// player and the media jobs take before they open a file for reading. A
// FIFO, a socket or a device is never opened for reading here: a FIFO holds
// the reading thread until a writer comes, and a device may never end.
//
// Pure but for the one stat; safe from any thread.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "plim/result.h"

namespace tarvo {

enum class PathKind {
  Regular,
  Folder,
  Missing,  // nothing by that name, or a part of the path that is no folder
  Fifo,
  Socket,
  CharacterDevice,
  BlockDevice,
  Other,
};

PathKind kind_of_mode(mode_t mode);

// The kind, or the system's text ("... (os error N)") when the path cannot
// be looked at (no permission, a loop of links, a name too long).
plim::Result<PathKind> path_kind(const std::string& path);

// Whether files of this kind are never opened for reading.
bool is_special_file(PathKind kind);

// "FIFO", "socket", "character device", "block device"; "" for the others.
std::string_view special_file_name(PathKind kind);

}  // namespace tarvo
