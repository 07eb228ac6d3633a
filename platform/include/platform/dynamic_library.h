// Dynamic libraries in Win32 shape over dlopen: load by path, look up a symbol, free, and the
// loader's error text of the calling thread's last failure.
#pragma once

#include "platform/export.h"
#include "platform/win_types.h"

#include <string>

namespace platform {

// A loaded library; nullptr is none.
using HMODULE = void*;
// An exported symbol's address; cast it to the function type it is known to have.
using FARPROC = void*;

// Loads the library at `path` (a path with "/" finds that file; a bare name is searched as the
// dynamic loader does), resolving every symbol at once and keeping them local to it. Loading an
// already loaded library returns the same handle and counts one more use. nullptr on failure;
// then lastLoaderError() tells why. An empty path fails (it would name the program itself).
CORVANE_PLATFORM_EXPORT HMODULE LoadLibrary(const std::string& path);

// The address of the exported symbol `name`, or nullptr (see lastLoaderError()).
CORVANE_PLATFORM_EXPORT FARPROC GetProcAddress(HMODULE module, const char* name);

// Drops one use of the library; it is unloaded when none is left. FALSE_VALUE on failure.
CORVANE_PLATFORM_EXPORT BOOL FreeLibrary(HMODULE module);

// The loader's text for the calling thread's last failed call above (e.g. "libx.so: cannot open
// shared object file: No such file or directory"); empty after a call that succeeded.
CORVANE_PLATFORM_EXPORT std::string lastLoaderError();

}  // namespace platform
