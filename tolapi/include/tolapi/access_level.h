// Access levels: the four levels with the rights they grant, and `CWP`, which keeps the code
// (password) of each level and the logon mode in the environment's settings, only ever in a
// protected form (encrypted with a per-user key kept under the system home).
#pragma once

#include "platform/win_types.h"
#include "tolapi/export.h"

#include <string>

namespace tolapi {

class CEnvironment;
class CProFile;

enum EAccessLevel : platform::DWORD {
    AccessLevelProtected = 1,      // "Read/Write Protected Mode" (7003): no rights
    AccessLevelReadOnly = 3,       // "Read Only Mode" (7002)
    AccessLevelReadWrite = 7,      // "Read/Write Mode" (7001)
    AccessLevelAdministrator = 15  // "Administrator Mode" (7000)
};

// Rights: granted when the level ANDed with the right's bit is not 0.
inline constexpr platform::DWORD kAccessRightRead = 2;
inline constexpr platform::DWORD kAccessRightWrite = 4;
inline constexpr platform::DWORD kAccessRightAdministrator = 8;

constexpr bool hasAccessRight(platform::DWORD level, platform::DWORD right) {
    return (level & right) != 0;
}

// String id of a level's name (7000..7003), 0 for another value.
CORVANE_TOLAPI_EXPORT platform::UINT accessLevelNameId(platform::DWORD level);

// Longest code in characters.
inline constexpr size_t kAccessCodeMaxChars = 12;

// The codes of the four levels and the logon mode, stored under "Environment" as "AppLogTheme1"
// (level 15) .. "AppLogTheme4" (level 1) and "AppLogDef". Not thread-safe per object; objects in
// many threads and processes share the stored values.
class CORVANE_TOLAPI_EXPORT CWP {
public:
    explicit CWP(CEnvironment* environment);
    virtual ~CWP();
    CWP(const CWP&) = delete;
    CWP& operator=(const CWP&) = delete;

    // The code of level 15, 7, 3 or 1 (any other level gives ""). A missing value is created
    // holding the protected empty code. A value that cannot be restored (damaged, or stored
    // under another key) gives "".
    std::string GetCodeRegistry(platform::DWORD level);

    // The logon mode; a missing value is created holding the protected 0.
    platform::DWORD GetCodeRegistryMode();

    // Writes the mode, then the codes of levels 15, 7, 3 and 1 (null counts as empty). All or
    // nothing: when a write fails the values written before it are put back as they were and 0
    // is returned; 1 when all were written.
    int SetCodeRegistry(const char* code15, const char* code7, const char* code3, const char* code1,
                        platform::DWORD mode);

    // The first of levels 15, 7, 3, 1 whose code equals `code` byte for byte, or 0. An empty
    // stored code matches (the empty text) only while no level has a code at all; once any code
    // is set, an empty or unreadable stored code matches nothing.
    platform::DWORD CompareCodeRegistry(const char* code);

    // Makes the n-th write from now fail (1 the next one); 0 turns it off. Tests only.
    static void failWriteForTest(int n);

private:
    CProFile* m_proFile = nullptr;
};

}  // namespace tolapi
