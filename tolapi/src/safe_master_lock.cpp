// CSafeMasterLock: connector critical section first, master mutex second; released in reverse.
#include "tolapi/safe_master_lock.h"

#include "tolapi/connector.h"

namespace tolapi {

// Holds both locks for the object's lifetime and remembers whether the master lock succeeded, so
// only a taken one is released.
CSafeMasterLock::CSafeMasterLock(CConnector* connector) : m_connector(connector) {
    m_connector->CriticalLock();
    m_masterTaken = m_connector->_MasterLock() >= 0;
}

CSafeMasterLock::~CSafeMasterLock() {
    // Levels given up by KeepingUnlock must be back before _MasterUnlock drops one.
    RestorLock();
    if (m_masterTaken) m_connector->_MasterUnlock();
    m_connector->CriticalUnlock();
}

void CSafeMasterLock::KeepingUnlock() {
    CWYRMaster* master = m_connector->GetMaster();
    if (master == nullptr) return;
    int depth = master->GetComLockCount();
    for (int i = 0; i < depth; ++i) master->ComUnlock();
    // Added, not assigned: a second call finding no levels keeps the first depth.
    m_savedDepth += depth;
}

void CSafeMasterLock::RestorLock() {
    CWYRMaster* master = m_connector->GetMaster();
    for (; m_savedDepth > 0; --m_savedDepth) {
        if (master != nullptr) master->ComLock();
    }
}

}  // namespace tolapi
