// The open views of the process: each CTallyScopeInstance owns its record and the three objects,
// and has a key that is never given to another view.
#pragma once

#include "tallyscope/view.h"

namespace tallyscope {

class CTallyScopeInstance {
public:
    // A cleared record with a new key, entered in the table.
    CTallyScopeInstance();
    // Deletes the calculator, the source and the framework (those that exist, in that order)
    // and leaves the table.
    virtual ~CTallyScopeInstance();
    CTallyScopeInstance(const CTallyScopeInstance&) = delete;
    CTallyScopeInstance& operator=(const CTallyScopeInstance&) = delete;

    STallyScope* view() { return &m_view; }
    // Deletes the objects made so far and clears their slots.
    void deleteObjects();

private:
    STallyScope m_view;
};

// The instance of an open view record, or null for anything else (a stale or foreign pointer).
CTallyScopeInstance* findInstance(const STallyScope* view);
CTallyScopeInstance* findInstanceByKey(DWORD key);

}  // namespace tallyscope
