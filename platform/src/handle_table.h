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

// The mutex object of an open handle for a call on the calling thread, or nullptr; `hold` gets a
// reference only when the thread is ending and cannot remember the object itself. The last
// handle a thread used is remembered by that thread, with a shared reference that keeps the object
// alive for the call, and reused without taking the table lock until any handle of this process is
// closed; so a mutex locked and released again and again costs no table look-up. The reference is
// given up at the thread's next call after a close, when the thread ends, or at once when the
// thread closes the handle itself.
MutexObject* mutexForCall(HANDLE handle, std::shared_ptr<MutexObject>* hold);

}  // namespace platform
