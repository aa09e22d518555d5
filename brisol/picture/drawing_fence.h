#pragma once
// What the drawing child may read once it has fenced itself in, and the
// environment it starts with. It is given the drawing's bytes, so it opens
// none of the user's files: it reads only what the drawing library loads
// on use (its image loaders and their libraries), fontconfig's
// configuration, and the font folders and font caches, the system's and the
// user's, all read-only. Without the fonts every text of a drawing would be
// left out.
//
// Threads: any; reads the environment.

#include <string>
#include <vector>

namespace brisol {

// The folders and files, from this process's environment (HOME and the XDG
// folders name the user's font folders).
std::vector<std::string> drawing_readable_paths();

// The child's whole environment: TMPDIR, HOME and the XDG folders that
// fontconfig reads, each when this process has it.
std::vector<std::string> drawing_child_environment();

}  // namespace brisol
