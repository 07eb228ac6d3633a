// Named shared blocks (file mappings) with the Windows life time: a block exists exactly while
// some process holds a handle or a view of it. Blocks live in the system home's own folder under
// /dev/shm (sharedMemoryDir()), so two homes never see each other's blocks.
#pragma once

#include "platform/export.h"
#include "platform/handle.h"
#include "platform/win_errors.h"
#include "platform/win_types.h"

#include <string>

namespace platform {

// Block and mutex names: 1 to 200 characters of A-Z a-z 0-9 "_" "-" ".", not beginning with "."
// and without "..". Names often come from other processes' data, so nothing else is accepted.
CORVANE_PLATFORM_EXPORT bool isValidObjectName(const std::string& name);

// Creates the block `name` of `size` bytes, zero-filled, or opens it when it already exists (then
// with the size its creator gave it). *alreadyExisted (when given) tells which; GetLastError() is
// ERROR_ALREADY_EXISTS for an existing block, ERROR_SUCCESS for a new one. On failure returns
// NULL_HANDLE with GetLastError(): ERROR_INVALID_NAME, ERROR_INVALID_PARAMETER (size 0),
// ERROR_ACCESS_DENIED, ERROR_INVALID_DATA, ERROR_NOT_ENOUGH_MEMORY. The caller owns the handle and
// closes it with CloseHandle.
CORVANE_PLATFORM_EXPORT HANDLE CreateFileMapping(const std::string& name, DWORD size,
                                                 bool* alreadyExisted = nullptr);

// Opens an existing block; NULL_HANDLE with ERROR_FILE_NOT_FOUND when no process holds one of
// that name (a block left by a killed process counts as absent).
CORVANE_PLATFORM_EXPORT HANDLE OpenFileMapping(const std::string& name);

// The size of the block behind a mapping handle, 0 for a bad handle. Readers bound what they read
// from a block by it: the block's contents are written by other processes.
CORVANE_PLATFORM_EXPORT DWORD GetFileMappingSize(HANDLE mapping);

// Maps a read/write view of the whole block; nullptr with GetLastError() on failure. The view
// keeps the block alive until UnmapViewOfFile, even after the handle is closed.
CORVANE_PLATFORM_EXPORT void* MapViewOfFile(HANDLE mapping);

// Unmaps a view returned by MapViewOfFile; FALSE with ERROR_INVALID_PARAMETER for anything else.
CORVANE_PLATFORM_EXPORT BOOL UnmapViewOfFile(const void* view);

}  // namespace platform
