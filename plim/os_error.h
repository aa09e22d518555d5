#pragma once
// System failures as text: the English system message for the error number,
// then " (os error N)". Never the locale's translation: the page recognises
// a missing file by "(os error 2)".

#include <string>

namespace plim {

std::string os_error_text(int error_number);

// The same for the current errno; read errno in its own statement before
// anything else can change it.
std::string last_os_error_text();

}  // namespace plim
