#pragma once
// Which files of a folder count: the page passes extensions in lower case
// with their dot (".jpg"), and a file counts when the set holds its key.
//
// A file's key is "." followed by the text after the last dot of its name,
// lower-cased by the full Unicode mapping (final sigma included). A name with
// no dot, or whose only dot leads it, has the key ""; a name ending in a dot
// has the key ".". Names arrive as the system's bytes; bytes that are not
// UTF-8 stand for U+FFFD, as they do in the names the page is shown.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tarvo {

// Exactly the texts given: no case folding, no dot added.
using ExtensionSet = std::unordered_set<std::string>;

ExtensionSet extension_set(const std::vector<std::string>& extensions);

std::string extension_key(std::string_view name);

// The set is not empty and holds the name's key.
bool extension_counts(const ExtensionSet& set, std::string_view name);

}  // namespace tarvo
