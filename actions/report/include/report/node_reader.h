// CTL: the report action's node reader over TolEasy. It owns a server handle (made on the first
// read), reads device values of a node and converts them by data kind into arrays a worksheet
// takes, and reads a node's clock. One per report action; its areas share it.
#pragma once

#include "report/action_parts.h"

#include "automation/variant.h"

#include <cstdint>
#include <string>

namespace report {

inline constexpr int32_t kNoServerHandle = 9827;      // "Unable to create the Tollan handle."
inline constexpr int32_t kTolEasyTooOld = 9850;       // the TolEasy in use has no clock read
// TolEasy's kind for bits read into whole words.
inline constexpr uint16_t kKindBitInWord = 513;

// Data kinds (AppKind) the reader converts.
inline constexpr uint16_t kKindBit = 1;
inline constexpr uint16_t kKindUnsigned16 = 3;
inline constexpr uint16_t kKindHex16 = 4;
inline constexpr uint16_t kKindUnsigned32 = 7;
inline constexpr uint16_t kKindHex32 = 8;

// The TolEasy functions the reader calls. A function that the library does not export throws
// ReportError kErrEntryPointMissing (as bindEasyFunction does).
class IEasyDeviceAccess {
public:
    virtual ~IEasyDeviceAccess() = default;
    virtual uint32_t CreateTollanHandle() = 0;
    virtual int32_t DeleteTollanHandle(uint32_t handle) = 0;
    virtual int32_t ReadDeviceVariantDM(uint32_t handle, const std::string& node,
                                        const std::string& device, automation::Variant* values,
                                        uint16_t count, uint16_t kind) = 0;
    virtual int32_t EasyGetKXTimeVariant(const std::string& node, automation::Variant* clock) = 0;
};

// TolEasy of the install folder, bound by name (easy_functions.h).
IEasyDeviceAccess& installedEasyDeviceAccess();

class CTL : public ICTL {
public:
    explicit CTL(IEasyDeviceAccess& easy = installedEasyDeviceAccess()) : m_easy(easy) {}
    ~CTL() override;

    void DefNode(const std::string& node) { m_strDefNode = node; }
    // Makes the server handle; 9827 when TolEasy gives none.
    void Init();
    // Releases the handle; the next read makes a new one.
    void DeleteObject() override;
    // The node's clock as TolEasy gives it. An empty node becomes DefNode (and `node` receives
    // it). 9850 when TolEasy has no clock read; a node's own code above 65535 as 1021.
    automation::Variant ReadKXTime(std::string& node);
    // `count` devices of `kind` from `device` on the node, converted by kind (see the source).
    // A read that fails is made once more; a second failure throws its code (above 65535: 1021).
    automation::Variant ReadDevice(std::string& node, const std::string& device, uint16_t count,
                                   uint16_t kind);

    int32_t LastResult() const { return m_lLastResult; }
    uint32_t Handle() const { return m_hHandle; }

private:
    void ensureHandle(std::string& node);

    IEasyDeviceAccess& m_easy;
    uint32_t m_hHandle = 0;
    int32_t m_lLastResult = 0;
    std::string m_strDefNode;
};

// The conversion of ReadDevice: kind 1 (read as 513) 16-bit 0/1; 3 unsigned as 32-bit; 7 unsigned
// as doubles; 4 and 8 upper-case hexadecimal texts of the width's two's complement; others as
// they are.
automation::Variant ConvertDeviceValues(const automation::Variant& values, uint16_t count,
                                        uint16_t kind);

}  // namespace report
