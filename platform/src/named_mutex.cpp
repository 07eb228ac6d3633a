// CreateMutex, WaitForSingleObject and ReleaseMutex over MutexObject.
#include "platform/named_mutex.h"

#include "handle_table.h"
#include "mutex_object.h"

namespace platform {

// Maps handles to shared MutexObjects and their codes to Win32 results: CreateMutex registers the
// object, and the other two fetch it through mutexForCall before acting.
HANDLE CreateMutex(const std::string& name) {
    std::shared_ptr<MutexObject> mutex;
    bool created = false;
    DWORD error = MutexObject::createOrOpen(name, &mutex, &created);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return NULL_HANDLE;
    }
    HANDLE handle = addHandle(std::move(mutex));
    // Opening an existing mutex succeeds too; only the last error tells it from a new one.
    SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return handle;
}

DWORD WaitForSingleObject(HANDLE mutex, DWORD milliseconds) {
    std::shared_ptr<MutexObject> hold;
    MutexObject* object = mutexForCall(mutex, &hold);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    DWORD result = object->wait(milliseconds);
    // If this thread now owns the mutex, the object takes over the reference, so its mapping
    // survives the closing of the last handle.
    if (hold) object->keepWhileOwned(std::move(hold));
    return result;
}

BOOL ReleaseMutex(HANDLE mutex) {
    std::shared_ptr<MutexObject> hold;
    MutexObject* object = mutexForCall(mutex, &hold);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE_VALUE;
    }
    DWORD error = object->release();
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE_VALUE;
    }
    return TRUE_VALUE;
}

}  // namespace platform
