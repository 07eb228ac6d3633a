// The one folder an installed system hangs off (CORVANE_HOME), and the places derived from it.
// Two homes never meet: their shared blocks, sockets and registry hives are all kept apart.
#pragma once

#include "platform/export.h"

#include <filesystem>
#include <string>

namespace platform {

// CORVANE_HOME when set and not empty, else ~/.local/share/corvane. Read at each call, so tests
// that switch homes see the switch.
CORVANE_PLATFORM_EXPORT std::filesystem::path systemHome();

// The install folder: "Dir" of HKEY_CURRENT_USER "Software\VANTARO\Corvane_Net\Environment" as
// the installer wrote it (without its trailing separator) when it is an absolute path, else
// systemHome()/"install".
CORVANE_PLATFORM_EXPORT std::filesystem::path installDir();

// systemHome()/"registry": the hives of the registry stand-in.
CORVANE_PLATFORM_EXPORT std::filesystem::path registryDir();

// systemHome()/"run": sockets, lock files and other run-time files. Made (mode 0700) on demand.
CORVANE_PLATFORM_EXPORT std::filesystem::path runDir();

// The folder under /dev/shm that holds this home's shared blocks and mutexes, made (mode 0700)
// when `create`. Its name is derived from the home's absolute path and the user.
CORVANE_PLATFORM_EXPORT std::filesystem::path sharedMemoryDir(bool create = true);

// Makes `dir` and its parents when missing, mode 0700 for what it makes. False on failure.
CORVANE_PLATFORM_EXPORT bool ensurePrivateDir(const std::filesystem::path& dir);

}  // namespace platform
