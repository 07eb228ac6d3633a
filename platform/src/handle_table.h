// This process's table of open handles: each HANDLE number names a file mapping or a mutex object.
// Objects are shared pointers, so a call in progress keeps its object alive while another thread
// closes the handle.
#pragma once

#include "platform/handle.h"

#include <memory>
#include <variant>

namespace platform {

class BlockFile;
class MutexObject;

using HandleObject = std::variant<std::shared_ptr<BlockFile>, std::shared_ptr<MutexObject>>;

// Adds an object; returns its new handle (never NULL_HANDLE, never one still open).
HANDLE addHandle(HandleObject object);

// The object of an open handle, or an empty pointer of the asked kind.
std::shared_ptr<BlockFile> findMapping(HANDLE handle);
std::shared_ptr<MutexObject> findMutex(HANDLE handle);

}  // namespace platform
