// The provider-sheet lookups over CCmdLine and the CWyrCtrl that owns the pitcher.
#include "planbase/sheet_lookups.h"

#include "tolapi/cmd_line.h"
#include "tolapi/pitcher_requests.h"
#include "tolapi/wyr_ctrl.h"

namespace planbase {
namespace {

using platform::DWORD;
using platform::WORD;

class WyrCtrlSheetLookups final : public SheetLookups {
public:
    WyrCtrlSheetLookups(tolapi::CPitcCncSvr* pitcher, DeviceLookup deviceLookup)
        : m_pitcher(pitcher),
          m_wyrCtrl(pitcher ? dynamic_cast<tolapi::CWyrCtrl*>(pitcher->GetOwner()) : nullptr),
          m_deviceLookup(deviceLookup) {}

    int parseDevice(const char* node, const char* text, WORD count, WORD actionKind,
                    WORD actionCount, ParsedDevice& out) override {
        tolapi::CCmdLine line = m_deviceLookup
                                    ? tolapi::CCmdLine(m_pitcher, tolapi::DeviceNameResolver(
                                                                      m_deviceLookup))
                                    : tolapi::CCmdLine(m_pitcher);
        if (int code = line.CmdLineToDevSpecification(node, text, 0, 0, count)) return code;
        const tolapi::CDevSpecification* spec = line.GetDevSpecification();
        if (spec == nullptr) return 9451;
        const bool action = tolapi::IsActionDev(spec);
        if (action && actionKind != 0) {
            line.SetAppKind(actionKind);
            if (int code = line.GetDeviceProperty()) return code;
            if (int code = line.MakeDevSpecification(0, actionCount)) return code;
            spec = line.GetDevSpecification();
            if (spec == nullptr) return 9451;
        }
        out.nodeAddress = spec->nodeAddress;
        out.device = spec->device;
        out.packUnit = spec->packUnit;
        out.deviceClass = spec->deviceClass;
        out.count = spec->count;
        out.appKind = line.GetAppKind();
        out.action = action;
        return 0;
    }

    int nodeAddress(const char* node, DWORD* ip) override {
        if (m_wyrCtrl == nullptr) return 9451;
        DWORD type = 0;
        return m_wyrCtrl->GetIPAdr(node, ip, &type);
    }

    bool isSymbolDevice(DWORD ip, tolapi::DEVADRSTR device) override {
        if (m_wyrCtrl == nullptr) return false;
        char name[64] = {};
        return m_wyrCtrl->DevToS1Symbol(name, ip, device) == 0;
    }

private:
    tolapi::CPitcCncSvr* m_pitcher;
    tolapi::CWyrCtrl* m_wyrCtrl;
    DeviceLookup m_deviceLookup;
};

}  // namespace

std::unique_ptr<SheetLookups> makeWyrCtrlSheetLookups(tolapi::CPitcCncSvr* pitcher,
                                                      DeviceLookup deviceLookup) {
    return std::make_unique<WyrCtrlSheetLookups>(pitcher, deviceLookup);
}

}  // namespace planbase
