// CCmdLine: splitting a device command line, resolving its node, symbol, action or device through
// the server's tables, the range of the device, and the access record made from it.
#include "tolapi/cmd_line.h"

#include "tolapi/controller_types.h"
#include "tolapi/mbcs.h"
#include "tolapi/name_helpers.h"
#include "tolapi/pitcher_requests.h"
#include "tolapi/safe_master_lock.h"
#include "tolapi/wyr_ctrl.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace tolapi {

namespace {
// Result codes of the int methods below, where 0 means success. 9455 is what the later methods
// return when no split has succeeded.
constexpr int kNoNodeOrSymbol = 9450;
constexpr int kNoNodeName = 9451;
constexpr int kIllegalDataType = 9452;
constexpr int kMissingBang = 9453;
constexpr int kNotDevice = 9454;
constexpr int kIllegalSymbolName = 9455;
constexpr int kNoWordAccess32 = 9456;
constexpr int kOutOfRange = 9457;
constexpr int kIllegalLength = 9458;
constexpr int kIllegalLengthRange = 9459;
constexpr int kSymbolNotConvertible = 9460;
constexpr int kIllegalLifeTime = 9462;
constexpr int kIllegalBit = 9463;
// Byte limit for both parts of a line: a longer node name is cut to it, a longer device text is
// refused with 9454.
constexpr size_t kMaxText = 31;

bool isDevChar(const char* p) {
    return *p != '\0' && wd_GetDevChar(p) != 0;
}

// Skips bytes that are not device characters (a multi-byte character is a device character).
const char* skipNonDevice(const char* p, char stopAt = '\0') {
    while (*p != '\0' && *p != stopAt && wd_GetDevChar(p) == 0) ++p;
    return p;
}

// Reads a run of digits and moves p past all of it. Without a leading digit, p and value stay as
// they were, so the caller can try another reading of the same text.
bool readDigits(const char*& p, DWORD& value) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    uint64_t v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        v = v * 10 + static_cast<uint64_t>(*p - '0');
        // Clamping inside the loop keeps the next multiplication within 64 bits however long the
        // run is; 4294967296 comes out as 4294967295 instead of wrapping to 0.
        if (v > 0xFFFFFFFFu) v = 0xFFFFFFFFu;
        ++p;
    }
    value = static_cast<DWORD>(v);
    return true;
}

// Device types whose addresses already count single bits. GetDeviceProperty scales positions to
// bits for the other types only.
bool isBitDeviceType(BYTE type) {
    return type == 0 || type == 8 || type == 12 || type == 14;
}

// Largest count one record may carry, in the units of the pack and not in the caller's elements.
WORD packLimit(BYTE unit) {
    switch (unit) {
        case PackUnitBit:
            return kMaxCountBitUnit;
        case PackUnitWord32:
            return kMaxCountWord32Unit;
        default:
            return kMaxCountWord16Unit;
    }
}
}  // namespace

// m_wyrCtrl stays null without a pitcher or when its owner is not a CWyrCtrl; splitting a line
// then ends in 9451 instead of reaching the tables.
CCmdLine::CCmdLine(CPitcCncSvr* pitcher)
    : m_pitcher(pitcher),
      m_wyrCtrl(pitcher ? dynamic_cast<CWyrCtrl*>(pitcher->GetOwner()) : nullptr) {
    reset(0);
}

// The resolver takes the place of the online action table in resolveDevice. reset leaves it alone,
// so it serves each later split of this object too.
CCmdLine::CCmdLine(CPitcCncSvr* pitcher, DeviceNameResolver resolver) : CCmdLine(pitcher) {
    m_resolver = std::move(resolver);
}

// The result code is dropped here. A failed split shows up as 9455 from the methods that need one,
// such as GetNodeName.
CCmdLine::CCmdLine(CPitcCncSvr* pitcher, const char* node, const char* text, WORD kind, int offset,
                   WORD count)
    : CCmdLine(pitcher) {
    CmdLineToDevSpecification(node, text, kind, offset, count, 0);
}

// Returns the object to its state before a split, so nothing of an earlier line leaks into the
// next. A sampling time of 0 asks for the environment's default, or stays 0 without a client
// handle.
void CCmdLine::reset(DWORD sampling) {
    m_kind = AppKindSigned16;
    m_count = 1;
    m_device = {};
    m_node.clear();
    m_ip = 0;
    m_plcType = 0;
    m_deviceText.clear();
    m_resolvedText.clear();
    m_split = m_made = m_lifeTimeGiven = m_bitAccess = false;
    m_suffixKind = m_suffixSampling = false;
    m_bit = 0;
    m_spec = {};
    m_spec.samplingTime =
        sampling != 0 ? sampling
                      : (m_wyrCtrl ? m_wyrCtrl->GetEnvironment().GetDefaultSamplingTime() : 0);
    m_kindPack = 0x0101;
    m_unitsPerDevice = 1;
    m_position = m_first = m_last = m_unitsLeft = 0;
}

int CCmdLine::CmdLineToDevSpecification(const char* node, const char* text, WORD kind, int offset,
                                        WORD count, DWORD sampling) {
    if (int code = SplitCmdLine(node, text, kind, sampling)) return code;
    return MakeDevSpecification(offset, count);
}

// Holds the master lock over the whole split, so node, symbol and range are looked up under one
// lock. NodeNameToIPAdr and GetDeviceProperty take it again inside, so it has to allow nesting.
int CCmdLine::SplitCmdLine(const char* node, const char* text, WORD kind, DWORD sampling) {
    if (m_pitcher == nullptr) return kNoNodeName;
    CSafeMasterLock lock(m_pitcher);
    const int code = splitLocked(node, text, kind, sampling);
    if (code != 0) m_split = false;
    return code;
}

// The order matters: the node sets the controller type, which the device conversion needs; the
// suffixes set the kind and bit, which the conversion and the range need; m_split is set last.
int CCmdLine::splitLocked(const char* node, const char* text, WORD kind, DWORD sampling) {
    reset(sampling);
    if (text == nullptr || text[0] == '\0') return kNoNodeOrSymbol;
    const char* p = text;
    if (node != nullptr) {
        // With a separate node argument the text holds no "node!" part, and the node is used as
        // given, without the upper-casing done below.
        m_node.assign(node, strnlen(node, kMaxText));
    } else {
        // Stopping at '!' keeps the skip from running over the separator into the device text when
        // the node is absent.
        p = skipNonDevice(p, '!');
        if (std::isdigit(static_cast<unsigned char>(*p))) {
            while (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.') {
                // Characters past the limit are dropped but still read, so p gets to the '!' in
                // every case.
                if (m_node.size() < kMaxText) m_node += *p;
                ++p;
            }
        } else {
            char name[kMaxText + 1] = {};
            p = wd_GetName(name, sizeof(name), p);
            MbsUpper(name);
            m_node = name;
        }
        p = skipNonDevice(p, '!');
        if (*p != '!') return kMissingBang;
        ++p;
    }
    if (m_node.empty()) return kNoNodeName;
    if (m_wyrCtrl == nullptr || NodeNameToIPAdr(m_node.c_str(), &m_ip) != 0) return kNoNodeName;

    p = skipNonDevice(p);
    const char* start = p;
    while (isDevChar(p)) p += wd_GetDevChar(p) == 2 ? MbsCharLength(p) : 1;
    if (p == start || static_cast<size_t>(p - start) > kMaxText) return kNotDevice;
    m_deviceText.assign(start, p);
    if (int code = readSuffixes(p)) return code;
    // A kind argument outranks a kind suffix, so it is applied after readSuffixes. A bit named in
    // a symbol's text or a "~QMR#" form can still change it to bit access during resolution.
    if (kind != 0) m_kind = kind;
    if (int code = resolveDevice(kind)) return code;

    if (m_bitAccess) {
        // The bit can be judged only now, because the width is known once the device is resolved:
        // bit 20 is valid on a 32-bit device and gives 9454 on a 16-bit one.
        if (m_bit >= (is32BitDevice() ? 32 : 16)) return kNotDevice;
        // The bit number is kept in the low bits of the device code, where GetDeviceProperty and
        // MakeDevSpecification read it back.
        m_device.devCode = static_cast<WORD>((m_device.devCode & ~kDevCodeBitMask) | m_bit);
    }
    if (int code = GetDeviceProperty()) return code;
    m_split = true;
    return 0;
}

// Suffixes may come in any order, and a repeated one replaces the earlier. ".X3.*4" gives bit 3,
// bit kind and count 4. The loop ends with 0 at the first text that does not start with '.'.
int CCmdLine::readSuffixes(const char*& p) {
    for (p = skipNonDevice(p); *p == '.'; p = skipNonDevice(p)) {
        ++p;
        DWORD value = 0;
        if (*p == '*') {
            ++p;
            if (!readDigits(p, value)) return kIllegalLength;
            // 70000 becomes 65535 here; a plain cast would turn it into the plausible count 4464.
            m_count = static_cast<WORD>(value > 0xFFFF ? 0xFFFF : value);
        } else if (*p == 'L' || *p == 'l') {
            ++p;
            if (!readDigits(p, value)) return kIllegalLifeTime;
            m_spec.lifeTime = value;
            m_lifeTimeGiven = true;
        } else if (*p == 'X' || *p == 'x') {
            ++p;
            if (!readDigits(p, value)) return kIllegalBit;
            m_bitAccess = true;
            // Clamped so that a huge number stays above any valid bit and is refused later, where
            // 65536 would wrap to bit 0.
            m_bit = static_cast<WORD>(value > 0xFFFF ? 0xFFFF : value);
            m_kind = AppKindBit;
            m_suffixKind = true;
        } else if (readDigits(p, value)) {
            // A bare number is the sampling time. The flag protects it from the symbol's own time
            // in resolveDevice.
            m_spec.samplingTime = value;
            m_suffixSampling = true;
        } else {
            // What is left is a kind name, looked up with its dot and in upper case. L and X are
            // taken by the branches above, so a kind name cannot begin with either.
            std::string name = ".";
            while (isDevChar(p) && *p != '.' && name.size() < 32) name += *p++;
            MbsUpper(name.data());
            const WORD code = GetAppKindCode(name.c_str());
            if (code == 0) return kIllegalDataType;
            m_kind = code;
            m_suffixKind = true;
        }
    }
    return 0;
}

// Tries symbol, action, "~QMR#" bit form and plain device address in that order, and the first
// match wins: a symbol named like a device hides that device. It needs m_ip and m_plcType from the
// node lookup.
int CCmdLine::resolveDevice(WORD kindArgument) {
    // Tells a chosen kind from the default signed 16-bit one; only the default gives way to the
    // kind of a symbol or action.
    const bool kindGiven = m_suffixKind || kindArgument != 0;
    CName name{};
    MbsCopyN(name.text, m_deviceText.c_str(), kMaxText);
    CSymbol symbol{};
    if (m_wyrCtrl->FindSymbol(symbol, m_ip, &name, true, 0)) {
        // The low 16 bits of Property hold the symbol's kind. It has to be set before the
        // conversion below, which receives it.
        if (!m_bitAccess && !kindGiven) m_kind = static_cast<WORD>(symbol.Property & 0xFFFF);
        // The length is bounded because the field may be filled to its end without a terminator.
        const std::string device(symbol.Device, strnlen(symbol.Device, sizeof(symbol.Device)));
        if (takeQmrText(device, true)) {
            m_resolvedText = device;
        } else {
            const std::string address = splitSymbolBit(device);
            // Read after splitSymbolBit, which may just have switched on bit access. For a bit of
            // a word the address is converted with kind 0, not as a bit device.
            const WORD kind = m_bitAccess ? 0 : m_kind;
            if (m_pitcher->StrToDevAdr(address.c_str(), &m_device, m_plcType, kind)) {
                // When the symbol's address does not convert, the typed text is tried as a device
                // before giving up with 9460.
                m_resolvedText = device;
            } else if (m_pitcher->StrToDevAdr(m_deviceText.c_str(), &m_device, m_plcType, kind)) {
                m_resolvedText = m_deviceText;
            } else {
                return kSymbolNotConvertible;
            }
        }
        // The symbol's time replaces both the sampling argument and the default; only a sampling
        // suffix outranks it.
        if (!m_suffixSampling) m_spec.samplingTime = symbol.SamplingTime;
        return 0;
    }

    DWORD value = 0;
    WORD foundKind = 0;
    if (m_resolver) {
        value = m_resolver(m_deviceText.c_str(), foundKind);
    } else if (m_wyrCtrl->AttachAction() == 0) {
        // The number is copied out while the table is attached, so the action pointer is not used
        // after DetachAction.
        if (const CAction* action = m_wyrCtrl->FindActionOnline(m_deviceText.c_str()))
            value = action->ActionNo;
        m_wyrCtrl->DetachAction();
    }
    if (value != 0) {
        // An action is a single number with no bits to address, so a bit suffix on it is an error.
        if (m_bitAccess) return kIllegalBit;
        // The action number travels in the address field under a device code of its own.
        m_device = DEVADRSTR{kActionDevCode, static_cast<WORD>(value)};
        if (!kindGiven && foundKind != 0) m_kind = foundKind;
        m_resolvedText = m_deviceText;
        return 0;
    }
    // A "~QMR#" bit form written as the device names its bit as a symbol's text does; the word
    // form is converted below like any other device text.
    if (takeQmrText(m_deviceText, false)) {
        m_resolvedText = m_deviceText;
        return 0;
    }
    if (!m_pitcher->StrToDevAdr(m_deviceText.c_str(), &m_device, m_plcType,
                                m_bitAccess ? 0 : m_kind))
        return kNotDevice;
    m_resolvedText = m_deviceText;
    return 0;
}

// QMRDevCheck's result decides: 0 is no such form, 1 a word form, 2 a form with a bit. Members
// change only when the text is accepted, so the caller can go on to another conversion after
// false.
bool CCmdLine::takeQmrText(const std::string& text, bool wordForm) {
    DEVADRSTR qmr{};
    WORD bit = 0;
    const int fields = QMRDevCheck(text.c_str(), &qmr, &bit);
    if (fields == 0 || (fields == 1 && !wordForm)) return false;
    m_device = qmr;
    if (fields == 2) {
        m_bitAccess = true;
        m_bit = bit;
        // Set even when the caller gave another kind: a text that names a bit is always read as
        // one.
        m_kind = AppKindBit;
    }
    return true;
}

// Turns "D100.X5" into "D100" with bit 5 and bit kind. "D10.3", "D100.X" and "D100.X5A" come back
// whole and leave the members unchanged. A bit found here replaces one from the command line's
// suffix.
std::string CCmdLine::splitSymbolBit(const std::string& text) {
    // The controller's own bit forms ("D10.3") stay with LadderTab; only ".X" and digits at the
    // end name the bit the way a command line's suffix does.
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 2 >= text.size() ||
        (text[dot + 1] != 'X' && text[dot + 1] != 'x'))
        return text;
    const char* digits = text.c_str() + dot + 2;
    DWORD bit = 0;
    if (!readDigits(digits, bit) || *digits != '\0') return text;
    m_bitAccess = true;
    m_bit = static_cast<WORD>(bit > 0xFFFF ? 0xFFFF : bit);
    m_kind = AppKindBit;
    return text.substr(0, dot);
}

// Besides the address it stores the controller type in m_plcType, so a call after a split changes
// the type without renewing the range. On failure neither output is touched, and each failure is
// reported as 9451.
int CCmdLine::NodeNameToIPAdr(const char* node, DWORD* address) {
    if (m_wyrCtrl == nullptr || m_pitcher == nullptr) return kNoNodeName;
    CSafeMasterLock lock(m_pitcher);
    DWORD ip = 0;
    DWORD type = 0;
    if (m_wyrCtrl->GetIPAdr(node, &ip, &type) != 0) return kNoNodeName;
    if (address) *address = ip;
    m_plcType = type;
    return 0;
}

// Works out the pack, the position and the room left to the end of the device's range. It must run
// after kind, device and bit are final, since all three enter the result.
int CCmdLine::GetDeviceProperty() {
    CSafeMasterLock lock(m_pitcher);
    const CDevLimit* found = m_pitcher->GetDevLimit(m_plcType, m_kind, m_device);
    if (found == nullptr) return kNotDevice;
    const CDevLimit entry = *found;  // the pitcher's fixed entries change with the next call
    m_position = m_device.address;
    // The machine number is part of the controller's own addresses only; the "~QMR#" area's
    // addresses would lose their high bits to the cut and fall out of the area's range.
    if ((m_plcType & 0xA000) == 0xA000 && (m_device.devCode & 0xFE80) != kQmrDevCode)
        m_position = ToCutMachineNo(devAddressAsDword(m_device), m_device.address);
    m_first = entry.Lowest;
    m_last = entry.Highest;
    const bool wide = is32BitDevice();
    m_unitsPerDevice = 1;
    // Chooses pack and scaling from kind and width. In these packs the low byte is 0 for bit
    // access, 1 for 16-bit words and 2 for 32-bit devices.
    switch (m_kind) {
        case AppKindBit:
            if (isBitDeviceType(entry.DevType)) {
                m_kindPack = 0x0000;
            } else {
                // Bits of a word device count from bit 0 of the first word.
                const DWORD bits = wide ? 32 : 16;
                m_kindPack = wide ? 0x0200 : 0x0100;
                // Word 10, bit 3 of a 16-bit device is position 163. With words 0 to 99 the range
                // becomes bits 0 to 1599, which leaves 1437 bits.
                m_position = m_position * bits + (m_device.devCode & kDevCodeBitMask);
                m_first *= bits;
                m_last = m_last * bits + bits - 1;
            }
            break;
        case 2:
        case 3:
        case 4:
            // A 16-bit kind cannot address a 32-bit device. GetCorrectLSName relies on this code
            // to detect such an area.
            if (wide) return kNoWordAccess32;
            m_kindPack = 0x0101;
            break;
        case 5:
            if (wide) return kNoWordAccess32;
            m_kindPack = 0x0301;
            break;
        case 6:
        case 7:
        case 8:
            m_kindPack = wide ? 0x0202 : 0x0201;
            // One 32-bit value fills two words of a 16-bit device but a single unit of a 32-bit
            // one.
            m_unitsPerDevice = wide ? 1 : 2;
            break;
        case 9:
            m_kindPack = wide ? 0x0402 : 0x0401;
            m_unitsPerDevice = wide ? 1 : 2;
            break;
        case 10:
            m_kindPack = wide ? 0x0602 : 0x0601;
            m_unitsPerDevice = wide ? 1 : 2;
            break;
        case 11:
            m_kindPack = wide ? 0x0702 : 0x0701;
            // A 64-bit value takes four 16-bit words or two 32-bit units.
            m_unitsPerDevice = wide ? 2 : 4;
            break;
        case 12:
            // Text keeps one unit per device; its characters are converted to words in
            // MakeDevSpecification and GetDeviceMaxOfffset.
            m_kindPack = wide ? 0x0502 : 0x0501;
            break;
        default:
            break;
    }
    // The test guards the unsigned subtraction: a position outside the range leaves 0 units, so a
    // later record is refused with 9457 instead of seeing a huge remainder.
    m_unitsLeft = (m_position >= m_first && m_position <= m_last) ? m_last - m_position + 1 : 0;
    BYTE bytes[4];
    std::memcpy(bytes, &m_device, sizeof(bytes));
    m_spec.bitContinuity = static_cast<WORD>(GetBitContinuity(
        &bytes, static_cast<int>(m_plcType), entry.DevType, entry.Attribute, m_kind == 1 ? 1 : 0));
    return 0;
}

// Builds the record for count elements starting offset elements after the device. It may be called
// repeatedly after one split.
int CCmdLine::MakeDevSpecification(int offset, WORD count) {
    if (!m_split) return kIllegalSymbolName;
    // A count of 0 means the one from the ".*" suffix, or 1 without a suffix. Only ".*0" leaves it
    // at 0 and fails below.
    if (count == 0) count = m_count;
    m_made = false;
    m_spec.nodeAddress = m_ip;
    // Copied afresh from the resolved device on each call, so offsets of successive calls do not
    // add up.
    m_spec.device = m_device;
    if (count == 0) return kIllegalLengthRange;
    // The count is judged before the offset: a negative offset is out of range only once the
    // count is valid.
    const auto off = static_cast<uint64_t>(offset < 0 ? 0 : offset);
    // 64-bit, because the offset times the units per device can exceed 32 bits.
    uint64_t scaledOffset = 0;
    uint64_t scaledCount = 0;
    // A text starting inside a word also needs the bytes of that word before it.
    if (m_kindPack == 0x0501) {
        scaledOffset = off / 2;
        // Offset 3 with 4 characters starts at word 1 and takes (1 + 4 + 1) / 2 = 3 words, bytes 2
        // to 7 for the wanted 3 to 6.
        scaledCount = (off % 2 + count + 1) / 2;
    } else if (m_kindPack == 0x0502) {
        scaledOffset = off / 4;
        // Four characters per unit: offset 5 with 4 characters starts at unit 1 and takes (1 + 4 +
        // 3) / 4 = 2 units.
        scaledCount = (off % 4 + count + 3) / 4;
    } else {
        scaledOffset = off * m_unitsPerDevice;
        scaledCount = static_cast<uint64_t>(count) * m_unitsPerDevice;
    }
    if (scaledCount == 0 || scaledCount > packLimit(kindPackUnit(m_kindPack)))
        return kIllegalLengthRange;
    // All three figures are in device units, or in bits for bit access, so they compare directly.
    if (offset < 0 || m_unitsLeft < scaledOffset + scaledCount) return kOutOfRange;

    switch (m_kindPack) {
        case 0x0100:
        case 0x0200: {
            const uint64_t bits = m_kindPack == 0x0100 ? 16 : 32;
            // Carries the bit into the word address: bit 14 plus offset 5 on a 16-bit device is
            // 19, hence the next word, bit 3.
            const uint64_t bit = (m_spec.device.devCode & kDevCodeBitMask) + scaledOffset;
            m_spec.device.address = static_cast<WORD>(m_spec.device.address + bit / bits);
            m_spec.device.devCode =
                static_cast<WORD>((m_spec.device.devCode & ~kDevCodeBitMask) | (bit % bits));
            break;
        }
        case 0x0000:
        case 0x0101:
        case 0x0201:
        case 0x0202:
        case 0x0301:
        case 0x0401:
        case 0x0402:
        case 0x0501:
        case 0x0502:
        case 0x0601:
        case 0x0602:
        case 0x0701:
        case 0x0702:
            m_spec.device.address = static_cast<WORD>(m_spec.device.address + scaledOffset);
            break;
        default:
            break;
    }
    // The record's count is in device units: two 32-bit values on a 16-bit device are stored as 4.
    m_spec.count = static_cast<WORD>(scaledCount);
    m_spec.setKindPack(m_kindPack);
    m_made = true;
    return 0;
}

int CCmdLine::GetNodeName(std::string& out) const {
    if (!m_split) return kIllegalSymbolName;
    out = m_node;
    return 0;
}

// Joins the node with the device text as typed, so a symbol stays a symbol; suffixes are not
// included.
int CCmdLine::MakeCmdLine(std::string& out) const {
    if (!m_split) return kIllegalSymbolName;
    if (m_node.empty()) return kNoNodeName;
    if (m_deviceText.empty()) return kNotDevice;
    out = m_node + "!" + m_deviceText;
    return 0;
}

// Names the device at the given offset. As a side effect the access record now describes that
// device and count.
int CCmdLine::MakeNextDeviceName(std::string& out, int offset, WORD count, bool lookUpSymbols) {
    if (int code = MakeDevSpecification(offset, count)) return code;
    return m_pitcher->MakeDeviceName(out, m_ip, m_spec.device, m_kind, m_plcType, lookUpSymbols);
}

void CCmdLine::GetAppKindStr(char* out, size_t size) const {
    // The qualifier is needed, since the member's own name hides the free function.
    tolapi::GetAppKindStr(m_kind, out, size);
}

void CCmdLine::SetDefaultCacheLifeTime() {
    // A lifetime given by suffix stays, even ".L0".
    if (!m_lifeTimeGiven) SetDefaultLifeTimeDirect(&m_spec);
}

// Size of a buffer for count, chosen by the pack of the last split. An unlisted pack gives 0.
DWORD CCmdLine::GetDeviceByteSize(WORD count) const {
    switch (m_kindPack) {
        case 0x0000:
        case 0x0100:
        case 0x0200:
            // Bits are stored in whole 16-bit words: 17 bits need 4 bytes.
            return 2 * ((count + 15u) / 16u);
        case 0x0101:
        case 0x0201:
        case 0x0301:
            return 2u * count;
        case 0x0202:
        case 0x0401:
        case 0x0402:
        case 0x0601:
        case 0x0602:
            return 4u * count;
        case 0x0701:
        case 0x0702:
            return 8u * count;
        case 0x0501:
            return (count + 1u) & ~1u;
        case 0x0502:
            // Rounds text up to full 32-bit units: 5 characters take 8 bytes, against 6 on a
            // 16-bit device.
            return (count + 3u) & ~3u;
        default:
            return 0;
    }
}

// Chosen by kind instead of pack, with count in elements: three values of kind 6 take 12 bytes.
DWORD CCmdLine::GetAppKindDeviceByteSize(WORD count) const {
    if (m_kind == 1) return 2 * ((count + 15u) / 16u);
    if (m_kind >= 2 && m_kind <= 5) return 2u * count;
    if (m_kind >= 6 && m_kind <= 10) return 4u * count;
    if (m_kind == 11) return 8u * count;
    if (m_kind == 12) return is32BitDevice() ? (count + 3u) & ~3u : (count + 1u) & ~1u;
    return 0;
}

// Gives the number of whole elements that fit from the device to the end of its range. 101 words
// left with 2 units each give 50, so 49 is the last offset that can take one element.
DWORD CCmdLine::GetDeviceMaxOfffset() const {
    if (m_kind == 12) return m_unitsLeft * (m_kindPack == 0x0502 ? 4 : 2);
    return m_unitsPerDevice != 0 ? m_unitsLeft / m_unitsPerDevice : 0;
}

// ---- the client handle's name of the internal word area, built with a command line ----

int CWyrCtrl::GetCorrectLSName(const char* node, char* name, WORD* kind) {
    DWORD ip = 0;
    DWORD type = 0;
    if (int code = GetIPAdr(node, &ip, &type)) return code;
    if (name == nullptr || kind == nullptr || m_pitcher == nullptr) return 9406;
    std::string text;
    int lowest = 0;
    int highest = 0;
    if (m_pitcher->IsMachineMode(type, &lowest, &highest)) {
        char station[8];
        // In machine mode the address starts with the lowest station as two digits, so station 1
        // gives "01/".
        std::snprintf(station, sizeof(station), "%02d/", lowest);
        text = station;
    }
    text += (type == 77 || (type >= 160 && type <= 175)) ? "0000" : "LS0000";
    MbsCopyN(name, text.c_str(), 31);
    CCmdLine line(m_pitcher.get());
    const int word = line.CmdLineToDevSpecification(node, name, AppKindSigned16, 0, 1);
    // 9456 alone means a 32-bit area. Other results, errors included, are returned with the 16-bit
    // kind set.
    if (word != 9456) {
        *kind = AppKindSigned16;
        return word;
    }
    const int wide = line.CmdLineToDevSpecification(node, name, AppKindSigned32, 0, 1);
    // If the second trial fails as well, the caller's kind is left untouched.
    if (wide == 0) *kind = AppKindSigned32;
    return wide;
}

}  // namespace tolapi
