#pragma once
// The display's GL renderer, asked once when the shell starts: a GL context
// on a throwaway window that is never shown, made current just long enough
// to read GL_RENDERER. Main thread, after the toolkit is up.

#include <string>

namespace desktop::shell {

// The GL_RENDERER text, or "" when no GL context can be made.
std::string gl_renderer();

}  // namespace desktop::shell
