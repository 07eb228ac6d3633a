// CCmdLine: a device command line ("NODE!D100 .WORD .*10") split into node, device or symbol and
// suffixes, resolved through the client's server tables, and turned into the CDevSpecification
// that device requests carry; also the text built back from it.
#pragma once

#include "tolapi/device_access_record.h"
#include "tolapi/export.h"

#include "platform/win_types.h"

#include <functional>
#include <string>

namespace tolapi {

class CPitcCncSvr;
class CWyrCtrl;

// Gives the address of a device that is neither a symbol nor a controller device, and its kind;
// 0 when the name is unknown.
using DeviceNameResolver = std::function<platform::DWORD(const char* name, platform::WORD& kind)>;

class CORVANE_TOLAPI_EXPORT CCmdLine {
public:
    explicit CCmdLine(CPitcCncSvr* pitcher);
    CCmdLine(CPitcCncSvr* pitcher, DeviceNameResolver resolver);
    // Runs CmdLineToDevSpecification at once; test GetDevSpecification for the outcome.
    CCmdLine(CPitcCncSvr* pitcher, const char* node, const char* text, platform::WORD kind,
             int offset, platform::WORD count);

    int SplitCmdLine(const char* node, const char* text, platform::WORD kind,
                     platform::DWORD sampling);
    int MakeDevSpecification(int offset, platform::WORD count);
    int CmdLineToDevSpecification(const char* node, const char* text, platform::WORD kind,
                                  int offset, platform::WORD count, platform::DWORD sampling = 0);
    CDevSpecification* GetDevSpecification() { return m_made ? &m_spec : nullptr; }

    int GetNodeName(std::string& out) const;
    int MakeCmdLine(std::string& out) const;
    // `lookUpSymbols` as CPitcCncSvr::MakeDeviceName's.
    int MakeNextDeviceName(std::string& out, int offset, platform::WORD count,
                           bool lookUpSymbols = true);
    int NodeNameToIPAdr(const char* node, platform::DWORD* address);
    int GetDeviceProperty();

    platform::DWORD GetSamplingTime() const { return m_spec.samplingTime; }
    void SetSamplingTime(platform::DWORD ms) { m_spec.samplingTime = ms; }
    platform::DWORD GetLifeTime() const { return m_spec.lifeTime; }
    void SetLifeTime(platform::DWORD ms) {
        m_spec.lifeTime = ms;
        m_lifeTimeGiven = true;
    }
    platform::WORD GetDevCount() const { return m_count; }
    platform::WORD GetChgDevCount() const { return m_spec.count; }
    platform::WORD GetAppKind() const { return m_kind; }
    void SetAppKind(platform::WORD kind) { m_kind = kind; }
    void SetKindPack(KindPack pack) { m_kindPack = pack; }
    KindPack GetKindPack() const { return m_kindPack; }
    void GetAppKindStr(char* out, size_t size) const;
    void SetDefaultCacheLifeTime();

    platform::DWORD GetDeviceByteSize(platform::WORD count) const;
    platform::DWORD GetAppKindDeviceByteSize(platform::WORD count) const;
    platform::DWORD GetDeviceMaxOfffset() const;

    // What the split found.
    platform::DWORD GetIPAdr() const { return m_ip; }
    platform::DWORD GetPLCType() const { return m_plcType; }
    DEVADRSTR GetDeviceAddress() const { return m_device; }
    const std::string& GetDeviceText() const { return m_deviceText; }
    const std::string& GetResolvedDeviceText() const { return m_resolvedText; }
    bool IsBitAccess() const { return m_bitAccess; }
    platform::DWORD GetUnitsLeft() const { return m_unitsLeft; }

private:
    void reset(platform::DWORD sampling);
    int splitLocked(const char* node, const char* text, platform::WORD kind,
                    platform::DWORD sampling);
    int readSuffixes(const char*& p);
    int resolveDevice(platform::WORD kindArgument);
    // Bit 7 of a code marks a 32-bit device; the "~QMR#" area's code 0x4080 is one.
    bool is32BitDevice() const { return (m_device.devCode & kDevCode32Bit) != 0; }
    // Takes a "~QMR#" text as the device (a bit form sets bit access): true when taken. Without
    // `wordForm` only a bit form is taken.
    bool takeQmrText(const std::string& text, bool wordForm);
    // Splits a ".X<bit>" ending off a symbol's device text: the device part, or the whole text.
    std::string splitSymbolBit(const std::string& text);

    CPitcCncSvr* m_pitcher;
    CWyrCtrl* m_wyrCtrl;
    DeviceNameResolver m_resolver;

    platform::WORD m_kind = AppKindSigned16;
    platform::WORD m_count = 1;
    DEVADRSTR m_device{};
    std::string m_node;
    platform::DWORD m_ip = 0;
    platform::DWORD m_plcType = 0;
    std::string m_deviceText;
    std::string m_resolvedText;
    bool m_split = false;
    bool m_made = false;
    bool m_lifeTimeGiven = false;
    bool m_bitAccess = false;
    platform::WORD m_bit = 0;
    // Given by a suffix of the line (they win over the symbol's).
    bool m_suffixKind = false;
    bool m_suffixSampling = false;
    CDevSpecification m_spec{};
    KindPack m_kindPack = 0x0101;
    platform::WORD m_unitsPerDevice = 1;
    platform::DWORD m_position = 0;
    platform::DWORD m_first = 0;
    platform::DWORD m_last = 0;
    platform::DWORD m_unitsLeft = 0;
};

}  // namespace tolapi
