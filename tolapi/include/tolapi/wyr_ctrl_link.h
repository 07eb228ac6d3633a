// WyrCtrlLink: what the pitcher and the Look connectors need of the client handle that owns them
// (its master accessor, window and identity, the access level, the symbol lookups and the
// notices). The client handle implements it; tests implement it with a small fake.
#pragma once

#include "tolapi/device_access_record.h"

#include "platform/win_types.h"

namespace tolapi {

class CWYRMaster;
class CLookCncPlc;
class CLookCncDev;

class WyrCtrlLink {
public:
    virtual ~WyrCtrlLink() = default;

    virtual CWYRMaster* GetWyrMaster() = 0;
    virtual platform::HWND GetOwnerWindow() = 0;
    // The client's application id (the high word; the connectors clear the low word).
    virtual platform::DWORD GetApplicationId() = 0;
    // The first published server value, copied from the master header at Init.
    virtual platform::DWORD GetFirstServerValue() = 0;

    // The current access level ANDed with `bit` (2 read, 4 write, 8 administrator); non-zero
    // means allowed.
    virtual int CheckAccessRight(platform::DWORD bit) = 0;
    // True when some symbol has the "~DEV#%04x%04x" device text of `address`; the symbol's 32-byte
    // device text goes to `out` when it is not null.
    virtual bool S1DevCheck(DEVADRSTR address, char* out) = 0;
    // The node's "~DEV#" symbol name, or the node's QMR symbol name; 0 or 9455.
    virtual int DevToS1Symbol(char* name, platform::DWORD ip, DEVADRSTR address) = 0;
    virtual int DevToQMRSymbol(char* name, platform::DWORD ip, DEVADRSTR address,
                               platform::WORD kind) = 0;
    // A node name or dotted address to the node's IP and controller type; 0, 9406 or 9353.
    virtual int GetIPAdr(const char* node, platform::DWORD* ip, platform::DWORD* plcType) = 0;

    // The Looks of the controller-type and device-limit tables (null before Init).
    virtual CLookCncPlc* GetLookPlc() = 0;
    virtual CLookCncDev* GetLookDev() = 0;

    // Notices.
    virtual void OnLoadNetworkProjectFinish(platform::DWORD ballResult, platform::DWORD answerCode,
                                            platform::DWORD flags) = 0;
    virtual void InformsSomeoneLoadNPJ(platform::DWORD flags) = 0;
    virtual void OnServerStoped() = 0;
    virtual void OnSomeoneLoadNPJ(platform::DWORD flags) = 0;
    // The initialised byte: 1 after a successful Init.
    virtual bool IsInitialised() = 0;
    virtual void ClearInitialised() = 0;
};

}  // namespace tolapi
