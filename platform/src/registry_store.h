// The hive files of the registry stand-in: one per root under registryDir(). Reads share a parsed
// tree that is parsed again only when the file changed; changes run under the hive's lock file and
// replace the file atomically.
#pragma once

#include "registry_hive.h"

#include "platform/win_types.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform::hive {

// What a change did: nothing (the file is left alone) or changed the tree (it is written).
enum class Change { None, Made };

// The file that holds the hive of `root` (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER or
// HKEY_LOCAL_MACHINE) in the current home.
std::filesystem::path hiveFile(uintptr_t root);

// The current tree of the root's hive (an empty tree when the file does not exist yet).
// Returns ERROR_SUCCESS, or ERROR_BADDB (with a message on standard error) when the file is
// damaged. Thread-safe; the returned tree never changes.
LONG readHive(uintptr_t root, std::shared_ptr<const Key>* tree);

// Runs `edit` on a copy of the current tree under the hive's lock and, when it reports a change,
// writes the copy back atomically. `edit` returns a Win32 result; anything but ERROR_SUCCESS
// discards the copy. A damaged hive is never overwritten: ERROR_BADDB. Thread-safe.
LONG changeHive(uintptr_t root, const std::function<LONG(Key& tree, Change& change)>& edit);

}  // namespace platform::hive
