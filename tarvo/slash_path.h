#pragma once
// Paths as the core reports them in search results, progress and inventory
// lines. On Linux "/" is the only separator and a backslash is an ordinary
// byte of a name, so the path keeps every byte as it stands. Bytes that are
// not UTF-8 stay too, so that the path still leads to its file: the JSON text
// that carries the path writes them as escapes (plim/byte_escapes.h).

#include <string>
#include <string_view>

namespace tarvo {

std::string slash_path(std::string_view path);

}  // namespace tarvo
