#pragma once
// The drawing child: the role of the one executable that draws drawings for
// the window's process (drawing_child.h starts it). It is started as
//   vamu --drawing-sandbox PROCESSOR_SECONDS MEMORY_MB IDLE_SECONDS DRAWINGS
// with exactly three descriptors: requests on its standard input, answers on
// its standard output (drawing_frames.h), and whatever the libraries say on
// its standard error. It loads the drawing library, fences itself in
// (drawing_fence.h: reads nothing of the user's, starts no process, opens
// no socket, signals no other process, holds at most MEMORY_MB of data,
// dies with its parent) and then draws one drawing after another, each
// within PROCESSOR_SECONDS of processor time (past it the kernel ends it),
// for at most DRAWINGS drawings. It ends itself when its input ends or has
// been quiet for IDLE_SECONDS. Exit codes:
//   0  its input ended, or it waited long enough
//   2  a bad request or bad limits ("the request: ..." on standard error)
//   3  the fence could not be raised ("sandbox: ...")
//   4  the drawing library could not be loaded
//
// Threads: starts on one; the library's font set-up adds its own, inside
// the fence.

namespace brisol {

inline constexpr const char* drawing_child_argument = "--drawing-sandbox";

[[noreturn]] void drawing_child_main(int argc, const char* const* argv);

}  // namespace brisol
