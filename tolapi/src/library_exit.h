// The library's end at process exit: registered once the first shared block of the library's
// own state (the system log, the easy-access block) is open.
#pragma once

namespace tolapi {

// Registers, once per process, the exit handler that ends the shared log and closes the
// easy-access block before the platform's own tables end.
void ensureLibraryExitHook();

}  // namespace tolapi
