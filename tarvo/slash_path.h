#pragma once
// Paths as the core reports them in search results, progress and inventory
// lines. On Linux "/" is the only separator and a backslash is an ordinary
// byte of a name, so the path keeps every byte but those that are not UTF-8,
// which become U+FFFD.

#include <string>
#include <string_view>

namespace tarvo {

std::string slash_path(std::string_view path);

}  // namespace tarvo
