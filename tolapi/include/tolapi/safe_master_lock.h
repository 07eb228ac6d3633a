// CSafeMasterLock: the scoped lock a connector takes on its own critical section and then on the
// master image; it can drop and retake every nested master-lock level around a blocking send.
#pragma once

#include "tolapi/export.h"

namespace tolapi {

class CConnector;

class CORVANE_TOLAPI_EXPORT CSafeMasterLock {
public:
    // CriticalLock: the connector's critical section (when it has one), then one master-lock level.
    explicit CSafeMasterLock(CConnector* connector);
    // CriticalUnlock: retakes levels still dropped, releases the master level, leaves the section.
    ~CSafeMasterLock();
    CSafeMasterLock(const CSafeMasterLock&) = delete;
    CSafeMasterLock& operator=(const CSafeMasterLock&) = delete;

    // Saves the master lock depth and releases the master mutex that many times; the critical
    // section stays held.
    void KeepingUnlock();
    // Takes the master mutex again as many times as KeepingUnlock released it.
    void RestorLock();

private:
    CConnector* m_connector;
    int m_savedDepth = 0;
    bool m_masterTaken = false;
};

}  // namespace tolapi
