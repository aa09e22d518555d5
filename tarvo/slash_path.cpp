/*
 * Returns an owned copy of the path, byte for byte.
 */
#include "tarvo/slash_path.h"

namespace tarvo {

std::string slash_path(std::string_view path) { return std::string(path); }

}  // namespace tarvo
