// What the provider-sheet checks need from the server's tables: a device text parsed against a
// node (nodes, symbols, device limits and actions), a node's address, and whether a device is one
// of a node's device symbols. The working form goes through CCmdLine and the editor's CWyrCtrl.
#pragma once

#include "planbase/export.h"
#include "tolapi/device_access_record.h"

#include "platform/win_types.h"

#include <memory>
#include <string>

namespace tolapi {
class CPitcCncSvr;
}

namespace planbase {

// The optional device-name function CCmdLine takes: a device's address and kind, 0 when unknown.
using DeviceLookup = platform::DWORD (*)(const char* name, platform::WORD& kind);

// A device text resolved against its node.
struct ParsedDevice {
    platform::DWORD nodeAddress = 0;
    tolapi::DEVADRSTR device{};
    platform::BYTE packUnit = 0;     // tolapi::PackUnit
    platform::BYTE deviceClass = 0;  // tolapi::DeviceClass
    platform::WORD count = 0;        // in pack units
    platform::WORD appKind = 0;      // tolapi::AppKind
    bool action = false;             // an action device (IsActionDev)
};

class CORVANE_PLANBASE_EXPORT SheetLookups {
public:
    virtual ~SheetLookups() = default;

    // Parses `text` against `node` for `count` devices (0: the count the text gives). With
    // `actionKind` nonzero an action device is set up again with that kind for `actionCount`
    // devices. 0 with `out` filled, or the system error code of the failure.
    virtual int parseDevice(const char* node, const char* text, platform::WORD count,
                            platform::WORD actionKind, platform::WORD actionCount,
                            ParsedDevice& out) = 0;
    // 0 with *ip set, or nonzero when the node is not registered.
    virtual int nodeAddress(const char* node, platform::DWORD* ip) = 0;
    // True when `device` of the node at `ip` is the device of one of its device symbols.
    virtual bool isSymbolDevice(platform::DWORD ip, tolapi::DEVADRSTR device) = 0;
};

// The lookups of a client's pitcher (its owner must be a CWyrCtrl); `deviceLookup` may be null.
CORVANE_PLANBASE_EXPORT std::unique_ptr<SheetLookups> makeWyrCtrlSheetLookups(
    tolapi::CPitcCncSvr* pitcher, DeviceLookup deviceLookup);

}  // namespace planbase
