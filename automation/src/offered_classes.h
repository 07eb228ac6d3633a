// The classes this process offers through a LocalServer that asked for it (offerInProcess). Creating one of them from inside the
// same process gives an object of the factory directly: a call through the process's own socket
// would wait for the thread that serves it, which is the caller (a deadlock).
// The factory is recorded with the thread that asked.
#pragma once

#include "automation/dispatch_ptr.h"
#include "automation/local_server.h"

#include <string>

namespace automation::detail {

void offerClass(const std::string& progId, const LocalServer::Factory& factory);
void withdrawClass(const std::string& progId);
// True when this process offers `progId` (without case) and the calling thread is the one that
// serves it; *out is then the factory's object, null when the factory failed. Other threads go
// through the socket as any client does, so objects still see one thread.
bool createOfferedObject(const std::string& progId, DispatchPtr* out);

}  // namespace automation::detail
