// CTL over TolEasy.
#include "report/node_reader.h"

#include "report/easy_functions.h"
#include "report/error_model.h"

#include "automation/safe_array.h"

#include <cstdio>

namespace report {

using automation::FAILED;

using automation::SafeArray;
using automation::Variant;
using automation::VarType;

namespace {

// Reads a node's clock and device values through the TolEasy library. CTL holds one Tollan handle,
// created on first use by ensureHandle and given back by DeleteObject or the destructor. Its
// library calls go through IEasyDeviceAccess, implemented here by binding each export at the call.
// Nonzero read results go to ThrowRaised, and device values pass through ConvertDeviceValues
// before the caller sees them.
class InstalledEasyDeviceAccess : public IEasyDeviceAccess {
public:
    uint32_t CreateTollanHandle() override {
        return bindEasy<uint32_t (*)()>("CreateTollanHandle")();
    }
    int32_t DeleteTollanHandle(uint32_t handle) override {
        return bindEasy<int32_t (*)(uint32_t)>("DeleteTollanHandle")(handle);
    }
    int32_t ReadDeviceVariantDM(uint32_t handle, const std::string& node,
                                const std::string& device, Variant* values, uint16_t count,
                                uint16_t kind) override {
        auto f = bindEasy<int32_t (*)(uint32_t, const char*, const char*, Variant*, uint16_t,
                                      uint16_t)>("ReadDeviceVariantDM");
        return f(handle, node.c_str(), device.c_str(), values, count, kind);
    }
    int32_t EasyGetKXTimeVariant(const std::string& node, Variant* clock) override {
        auto f = bindEasy<int32_t (*)(const char*, Variant*)>("EasyGetKXTimeVariant");
        return f(node.c_str(), clock);
    }
};

// Element i of what TolEasy returned: a scalar counts as element 0.
bool elementAt(const Variant& values, uint16_t i, Variant* out) {
    const Variant& v = values.deref();
    if (!v.isArray()) {
        if (i != 0) return false;
        *out = v;
        return true;
    }
    const SafeArray* array = v.asArray();
    // Another shape or a position past the end counts as no element, which ends the loop in
    // ConvertDeviceValues.
    if (array->dims() != 1 || i >= array->size()) return false;
    *out = array->elements()[i];
    return true;
}

// No prefix and no leading zeros: 10 gives "A". Eight digits are the most a 32-bit value needs, so
// the buffer suffices.
std::string upperHex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

}  // namespace

IEasyDeviceAccess& installedEasyDeviceAccess() {
    static InstalledEasyDeviceAccess access;
    return access;
}

// Builds an array of count elements whose type is wide enough for the unsigned reading: 65535 does
// not fit I2, so it gets I4, and 4294967295 does not fit I4, so it gets R8. A kind not listed
// returns the values unconverted.
Variant ConvertDeviceValues(const Variant& values, uint16_t count, uint16_t kind) {
    VarType type;
    switch (kind) {
    case kKindBit: type = VarType::I2; break;
    case kKindUnsigned16: type = VarType::I4; break;
    case kKindUnsigned32: type = VarType::R8; break;
    case kKindHex16:
    case kKindHex32: type = VarType::Text; break;
    default: return values.deref();
    }
    SafeArray array;
    if (FAILED(SafeArray::create(type, {{0, count}}, &array)))
        throw ReportError(kErrInvalidCall, "The device values cannot be held");
    for (uint16_t i = 0; i < count; ++i) {
        Variant element;
        // Fewer values than asked for leave the rest at their empty value.
        if (!elementAt(values, i, &element)) break;
        double number = 0;
        if (FAILED(element.toDouble(&number)))
            throw ReportError(kErrTypeMismatch, RunTimeErrorText(kErrTypeMismatch));
        const int64_t whole = static_cast<int64_t>(number);
        Variant* out = array.at(i);
        switch (kind) {
        case kKindBit: *out = Variant(static_cast<int16_t>(number != 0 ? 1 : 0)); break;
        // A word that arrives signed is moved into 0 to 65535: -1 becomes 65535.
        case kKindUnsigned16:
            *out = Variant(static_cast<int32_t>(whole < 0 ? whole + 65536 : whole));
            break;
        case kKindUnsigned32: *out = Variant(number < 0 ? number + 4294967296.0 : number); break;
        // The cast keeps the low 16 bits, so -1 gives "FFFF" and not "FFFFFFFF".
        case kKindHex16: *out = Variant(upperHex(static_cast<uint16_t>(whole))); break;
        case kKindHex32: *out = Variant(upperHex(static_cast<uint32_t>(whole))); break;
        default: break;
        }
    }
    return Variant(std::move(array));
}

CTL::~CTL() {
    try {
        DeleteObject();
    } catch (const ReportError&) {
        // TolEasy is gone; nothing is left to release.
    }
}

// Zero means no handle, so after a failure the next read tries to create one again.
void CTL::Init() {
    m_hHandle = m_easy.CreateTollanHandle();
    if (m_hHandle == 0) throw ReportError(kNoServerHandle, "Unable to create the Tollan handle.");
}

void CTL::DeleteObject() {
    if (m_hHandle == 0) return;
    const uint32_t handle = m_hHandle;
    // Cleared before the call: if the delete throws, the destructor does not try the same handle
    // again.
    m_hHandle = 0;
    m_lLastResult = m_easy.DeleteTollanHandle(handle);
}

// An empty node is filled in through the reference, so the caller's own string changes to the
// default node.
void CTL::ensureHandle(std::string& node) {
    if (m_hHandle == 0) Init();
    if (node.empty()) node = m_strDefNode;
}

Variant CTL::ReadKXTime(std::string& node) {
    ensureHandle(node);
    Variant clock;
    try {
        m_lLastResult = m_easy.EasyGetKXTimeVariant(node, &clock);
    } catch (const ReportError& e) {
        // Only a missing export is read as an old installation; other errors pass on unchanged.
        if (e.number() != kErrEntryPointMissing) throw;
        throw ReportError(kTolEasyTooOld, "Tollan version is old and cannot be started.");
    }
    if (m_lLastResult != 0) ThrowRaised(m_lLastResult);
    return clock;
}

Variant CTL::ReadDevice(std::string& node, const std::string& device, uint16_t count,
                        uint16_t kind) {
    ensureHandle(node);
    // Bits are asked for under another kind, while the conversion below still uses the caller's
    // kind.
    const uint16_t asked = kind == kKindBit ? kKindBitInWord : kind;
    Variant values;
    m_lLastResult = m_easy.ReadDeviceVariantDM(m_hHandle, node, device, &values, count, asked);
    // One retry on the same handle, into a fresh Variant so nothing of the first attempt remains.
    // Only the second result then counts.
    if (m_lLastResult != 0) {
        values = Variant();
        m_lLastResult = m_easy.ReadDeviceVariantDM(m_hHandle, node, device, &values, count, asked);
    }
    if (m_lLastResult != 0) ThrowRaised(m_lLastResult);
    return ConvertDeviceValues(values, count, kind);
}

}  // namespace report
