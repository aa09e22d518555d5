#pragma once
// The one variable the picture library writes into the process's
// environment (VIPSHOME, its install prefix) when it starts, set beforehand.
//
// The library starts at the first decode, on a worker thread, while the
// toolkit's and the web engine's threads read the environment. Adding a
// variable there makes the C library move the whole list, and a reader in
// another thread then reads the freed list: the window process ended in
// getenv now and then when the library started. With the
// variable already present, the library's own write only replaces its value
// with the same text, and the list stays where it is.
//
// Threads: call it while the process has one thread, before anything else.

namespace brisol {

// Sets VIPSHOME to the prefix the library was installed under, unless the
// environment already names one (the library then takes that one, as
// before).
void vips_environment_prepare();

}  // namespace brisol
