#include "tarvo/slash_path.h"

#include "plim/utf8.h"

namespace tarvo {

std::string slash_path(std::string_view path) { return plim::lossy_utf8(path); }

}  // namespace tarvo
