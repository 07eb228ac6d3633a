// Path and registry-path rules of the installer: folder normalisation, setup roots and
// SetupRegistryPath. "/" and "\" both separate folders; drive letters stay plain string rules.
#pragma once

#include "platform/registry.h"

#include <optional>
#include <string>

namespace setup {

// An empty text stays; a lone separator becomes empty; "X:" becomes "X:."; "X:\" becomes "X:";
// otherwise one trailing separator is removed (never a byte inside a multi-byte character).
std::string normalizeFolder(const std::string& folder);

// The folder above `folder`: its drive and folder part (up to its last separator) with one
// trailing separator removed. "/a/b/App" gives "/a/b"; "C:\App\" gives "C:\App".
std::string setupRoot(const std::string& folder);

// The program folder of a program path: drive and folder without the trailing separator.
std::string programFolderOf(const std::string& programPath);

// A registry path split at its root prefix (matched byte for byte, in the order
// "HKEY_CLASSES_ROOT\", "HKEY_CURRENT_USER\", "HKEY_LOCAL_MACHINE\", "HKEY_USERS\",
// "HKEY_CURRENT_CONFIG\") and its last "\": key path before, value name behind.
struct SetupRegistryPath {
    // The root key; nullopt for a path with no known prefix and for HKEY_USERS and
    // HKEY_CURRENT_CONFIG, which the registry stand-in does not hold.
    std::optional<platform::HKEY> root;
    bool prefixFound = false;
    std::string keyPath;    // between the prefix and the last "\" (empty without one)
    std::string valueName;  // behind the last "\"
    std::string fullPath;   // everything behind the prefix, the last part counted as a key
};
SetupRegistryPath parseRegistryPath(const std::string& path);

}  // namespace setup
