#pragma once
// The program's icon on every window it makes (the browsing and video
// windows, the file boxes): the pictures the program carries, set once as the
// toolkit's default before the first window. Main thread only.

namespace desktop::shell {

void use_program_icon();

}  // namespace desktop::shell
