// The checks of a provider sheet against the server's nodes, symbols and device limits: each
// device text is resolved against its node, its code, pack unit, class and count are stored in
// the row, and the counts are held within what one request of the nodes can carry.
#include "planbase/pvd_sheet.h"

#include "planbase/strings.h"

#include "platform/message_box.h"
#include "platform/text_format.h"
#include "tolapi/error_texts.h"
#include "tolapi/message_boxes.h"
#include "tolapi/node_value_conversion.h"
#include "tolapi/pitcher_requests.h"

#include <algorithm>
#include <vector>

namespace planbase {
namespace {

using tolapi::devAddressAsDword;

// Validates a provider sheet from the top down and stores what it resolves on the way. The sheet's
// own node and devices come first, then each item, and each item checks its consumers against the
// kind and count it has just settled. Device texts go through the lookups, and the codes that come
// back are written into the rows, so a check changes the data as well as judging it. The first
// failure supplies the message, which the sheet shows in a box together with its name, and the
// outcome is kept in Validity.
constexpr WORD kConstantItemBit = 0x100;
constexpr int kOutOfRangeError = 9457;
// Page numbers reported to the caller, so that it can tell which part of the sheet holds the
// failing device.
constexpr int kPageTrigger = 0;
constexpr int kPageCompletion = 1;
constexpr int kPageConsumers = 2;
constexpr WORD kMaxItemCount = 255;
constexpr WORD kMaxBitItemCount = 16;

std::string text(platform::UINT id, const std::vector<platform::TextArg>& args = {}) {
    return tolapi::formatBoxText(planbaseStrings(), id, args);
}

std::string deviceError(const std::string& node, const std::string& device, int code) {
    return text(kMsgSheetDeviceError,
                {node, device, tolapi::LoadErrorMessage(static_cast<DWORD>(code))});
}

// The page is optional. Failures that do not set it leave the caller's value as it was.
void setPage(int* page, int value) {
    if (page != nullptr) *page = value;
}

// A negative count becomes 0; cast directly, -1 would turn into 65535.
WORD asCount(SHORT value) {
    return static_cast<WORD>(std::max<SHORT>(value, 0));
}

// Splits a stored code back into its two words, low word first: 0x0002000A gives 0x000A and
// 0x0002.
tolapi::DEVADRSTR deviceOf(LONG code) {
    const auto value = static_cast<DWORD>(code);
    return {static_cast<WORD>(value & 0xFFFF), static_cast<WORD>(value >> 16)};
}

// [ProcidAppCount] within 1 ... limit (the symbol-request limit, at most 255).
bool countWithinLimit(SHORT count, WORD limit, std::string& message) {
    // The upper bound is the smaller of the two limits: a limit of 300 is cut to 255, one of 100
    // stays.
    limit = std::min(limit, kMaxItemCount);
    if (count >= 1 && count <= limit) return true;
    message = limit == 1 ? text(kMsgSheetCountOne) : text(kMsgSheetCountRange, {limit});
    return false;
}

// A head device: parsed against the provider node, its fields stored by `take`.
template <class Accept, class Take>
bool checkHeadDevice(SheetLookups& lookups, const std::string& node, const std::string& device,
                     platform::UINT refusal, std::string& message, int* page, Accept accept,
                     Take take) {
    // Head devices are optional; an empty text passes and leaves the stored fields as they are.
    if (device.empty()) return true;
    ParsedDevice parsed;
    if (int code = lookups.parseDevice(node.c_str(), device.c_str(), 0, 0, 0, parsed)) {
        message = deviceError(node, device, code);
        setPage(page, kPageCompletion);
        return false;
    }
    // Actions are refused for every head device, before the caller's own condition is asked.
    if (parsed.action || !accept(parsed)) {
        message = text(refusal, {node, device});
        setPage(page, kPageCompletion);
        return false;
    }
    take(parsed);
    return true;
}

// A constant item's pack unit and device class by its data kind.
void setConstantPacking(CProvidResourceDB& item, WORD kind) {
    struct Packing {
        BYTE pack;
        BYTE deviceClass;
    };
    // Indexed by the data kind. Kind 0 and kinds past the end change nothing, so the zeros set by
    // the item check remain.
    static constexpr Packing kByKind[] = {{0, 0}, {0, 0}, {1, 1}, {1, 1}, {1, 1}, {1, 3}, {2, 2},
                                          {2, 2}, {2, 2}, {2, 4}, {2, 6}, {2, 7}, {1, 5}};
    if (kind == 0 || kind >= std::size(kByKind)) return;
    item.ProvidDataPack = kByKind[kind].pack;
    item.ProvidDataKind = kByKind[kind].deviceClass;
    // A double takes two units for each value, so a count of 3 is stored as 6.
    if (kind == tolapi::AppKindDouble) item.ProvidCount = static_cast<SHORT>(item.ProvidCount * 2);
    // Two characters share one unit, rounded up: 5 characters need 3 units, 4 need 2.
    if (kind == tolapi::AppKindString)
        item.ProvidCount = static_cast<SHORT>((item.ProcidAppCount + 1) / 2);
}

}  // namespace

// Resolves the consumer's device with the provider's kind and count, then its optional finish
// device, and stores the codes of both. The sheet and record numbers are set first, so even a
// consumer that fails carries them.
bool CConsumerData::CheckedProperly(SheetLookups& lookups, std::string& message, WORD providerKind,
                                    WORD providerCount, short sheetNo, short recordNo, int* page) {
    SyncScheduleID = sheetNo;
    ProvidRecordNo = recordNo;
    ParsedDevice parsed;
    if (int code = lookups.parseDevice(ConsumerNodeName.c_str(), ConsumerDev.c_str(),
                                       providerCount, providerKind, providerCount, parsed)) {
        message = deviceError(ConsumerNodeName, ConsumerDev, code);
        return false;
    }
    // An action is exempt from the kind comparison; a device must have exactly the provider's
    // kind.
    if (!parsed.action && parsed.appKind != providerKind) {
        message = text(kMsgSheetKindMismatch, {ConsumerNodeName, ConsumerDev});
        return false;
    }
    ConsumerIPAdr = static_cast<LONG>(parsed.nodeAddress);
    ConsumerDevCode = static_cast<LONG>(devAddressAsDword(parsed.device));
    ConsumerDataPack = parsed.packUnit;
    ConsumerDataKind = parsed.deviceClass;
    ConsumerCount = static_cast<SHORT>(parsed.count);

    // Without a finish device the consumer is complete; its finish fields are left untouched.
    if (ConsumerFinDev.empty()) return true;
    ParsedDevice finish;
    // The finish device is looked up as one signed 16-bit value, whatever kind the data itself
    // has.
    if (int code = lookups.parseDevice(ConsumerNodeName.c_str(), ConsumerFinDev.c_str(),
                                       providerCount, tolapi::AppKindSigned16, 1, finish)) {
        message = deviceError(ConsumerNodeName, ConsumerFinDev, code);
        setPage(page, kPageConsumers);
        return false;
    }
    ConsumerFinDevCode = static_cast<LONG>(devAddressAsDword(finish.device));
    ConsumerFinDataPack = finish.packUnit;
    ConsumerFinDataKind = finish.deviceClass;
    return true;
}

// Settles the item's kind and count first, since the consumers are checked against them, and
// applies the length limits last. ProvidAppKind can change here: for a device item it is replaced
// by the kind the lookup found.
bool CProvidResourceData::CheckedProperly(SheetLookups& lookups, std::string& message,
                                          const char* providerNode, short sheetNo, short recordNo,
                                          int* page) {
    SyncScheduleID = sheetNo;
    ProvidRecordNo = recordNo;
    // Cleared first so that a failure, or a constant item without a device, leaves no codes from
    // an earlier check.
    ProvidDevCode = 0;
    ProvidDataPack = 0;
    ProvidDataKind = 0;
    ProvidCount = 0;
    const std::string node = providerNode != nullptr ? providerNode : "";

    WORD kind = 0;
    // The low byte of a constant item holds its kind: 0x105 is a constant of kind 5.
    if ((static_cast<WORD>(ProvidAppKind) & kConstantItemBit) != 0) {
        kind = static_cast<WORD>(ProvidAppKind) & 0xFF;
        const WORD count = asCount(ProcidAppCount);
        // At least one byte, so the conversion gets a real buffer even when the count is 0; such a
        // count is refused further down.
        std::vector<BYTE> values(std::max<size_t>(tolapi::SizeofBinData(kind, count), 1));
        DWORD error = 0;
        tolapi::StrToBinData(ConstData.c_str(), kind, count, values.data(), &error);
        // The error value doubles as the id of the text to show.
        if (error != 0) {
            message = tolapi::loadBoxString(planbaseStrings(), error);
            return false;
        }
        // Must come before the packing, which starts from this count and adjusts it for doubles
        // and strings.
        ProvidCount = ProcidAppCount;
        setConstantPacking(*this, kind);
    } else {
        ParsedDevice parsed;
        if (int code = lookups.parseDevice(node.c_str(), ProvidDev.c_str(),
                                           asCount(ProcidAppCount), 0, 0, parsed)) {
            // Only the out-of-range error is shown with its own text; other codes are reported as
            // an unknown device.
            message = code == kOutOfRangeError ? deviceError(node, ProvidDev, code)
                                               : text(kMsgSheetDeviceUnknown, {node, ProvidDev});
            return false;
        }
        ProvidDevCode = static_cast<LONG>(devAddressAsDword(parsed.device));
        ProvidDataPack = parsed.packUnit;
        ProvidDataKind = parsed.deviceClass;
        ProvidCount = static_cast<SHORT>(parsed.count);
        ProvidAppKind = static_cast<SHORT>(parsed.appKind);
        kind = parsed.appKind;
        // Symbols on the provider's side have their own limit, which depends on pack unit and
        // kind; other devices meet the general limits below.
        if (lookups.isSymbolDevice(parsed.nodeAddress, parsed.device) &&
            !countWithinLimit(ProcidAppCount,
                              tolapi::CPitcCncSvr::GetS1AccessCount1(parsed.packUnit, kind, true),
                              message))
            return false;
    }

    // Every consumer is checked (each stores its codes); the first failure is reported.
    bool consumersPassed = true;
    bool symbolConsumer = false;
    BYTE symbolPack = 0;
    for (CConsumerData* consumer = firstConsumer; consumer != nullptr; consumer = consumer->next) {
        std::string consumerMessage;
        if (!consumer->CheckedProperly(lookups, consumerMessage, kind, asCount(ProcidAppCount),
                                       sheetNo, recordNo, page)) {
            // Later failures do not overwrite the message of the first.
            if (consumersPassed) message = consumerMessage;
            consumersPassed = false;
            continue;
        }
        // Works on the address and code that the consumer's check has just stored, so it has to
        // follow that check.
        if (lookups.isSymbolDevice(static_cast<DWORD>(consumer->ConsumerIPAdr),
                                   deviceOf(consumer->ConsumerDevCode))) {
            symbolConsumer = true;
            // With several symbol consumers, the pack unit of the last one decides the limit.
            symbolPack = consumer->ConsumerDataPack;
        }
    }
    if (!consumersPassed) return false;

    // The symbol limit replaces the two general limits below, the one for bits included.
    if (symbolConsumer)
        return countWithinLimit(
            ProcidAppCount, tolapi::CPitcCncSvr::GetS1AccessCount1(symbolPack, kind, false),
            message);
    // Bit items carry 1 to 16 values, so 16 passes and 17 is refused; other kinds may go up to
    // 255.
    if (kind == tolapi::AppKindBit && (ProcidAppCount < 1 || ProcidAppCount > kMaxBitItemCount)) {
        message = text(kMsgSheetBitLength);
        return false;
    }
    if (ProcidAppCount < 1 || ProcidAppCount > kMaxItemCount) {
        message = text(kMsgSheetLength);
        return false;
    }
    return true;
}

// Resolves the provider node first, because every device of the head is parsed against it, and
// then the devices in order up to the first failure.
bool CPvdSheet::checkHead(SheetLookups& lookups, std::string& message, int* page) {
    const std::string& node = PorivdNodeName;
    DWORD ip = 0;
    if (lookups.nodeAddress(node.c_str(), &ip) != 0) {
        message = text(kMsgSheetNodeUnknown, {node});
        return false;
    }
    ProvidIPAdr = static_cast<LONG>(ip);

    // The second trigger has a device only for the values 100 to 106, both included; for others
    // T2Dev is not looked at and its fields keep their values.
    if (SecondTrigger >= 100 && SecondTrigger <= 106) {
        ParsedDevice parsed;
        if (int code = lookups.parseDevice(node.c_str(), T2Dev.c_str(), 0, 0, 0, parsed)) {
            message = deviceError(node, T2Dev, code);
            setPage(page, kPageTrigger);
            return false;
        }
        T2DevDevCode = static_cast<LONG>(devAddressAsDword(parsed.device));
        T2DataPack = parsed.packUnit;
        T2DataKind = parsed.deviceClass;
        T2Count = static_cast<SHORT>(parsed.count);
    }

    using tolapi::PackUnitBit;
    // The checks are chained, so a refused device leaves the fields of those after it unchanged.
    // The finish device may have any class except 5 to 7, and the result device must be a bit.
    return checkHeadDevice(
               lookups, node, FinishDev, kMsgSheetFinishDevice, message, page,
               [](const ParsedDevice& d) { return d.deviceClass < 5 || d.deviceClass > 7; },
               [&](const ParsedDevice& d) {
                   FinishDevCode = static_cast<LONG>(devAddressAsDword(d.device));
                   FinishDataPack = d.packUnit;
                   FinishDataKind = d.deviceClass;
               }) &&
           checkHeadDevice(
               lookups, node, ResultDev, kMsgSheetResultDevice, message, page,
               [](const ParsedDevice& d) { return d.packUnit == PackUnitBit; },
               [&](const ParsedDevice& d) {
                   ResultDevCode = static_cast<LONG>(devAddressAsDword(d.device));
                   ResultDataPack = d.packUnit;
                   ResultDataKind = d.deviceClass;
               }) &&
           checkHeadDevice(
               lookups, node, ErrCodeDev, kMsgSheetErrCodeDevice, message, page,
               [](const ParsedDevice& d) {
                   // The error code needs a device that is not a bit, with a class from 1 to 4.
                   return d.packUnit != PackUnitBit && d.deviceClass >= 1 && d.deviceClass <= 4;
               },
               [&](const ParsedDevice& d) {
                   ErrCodeDevCode = static_cast<LONG>(devAddressAsDword(d.device));
                   ErrCodeDataPack = d.packUnit;
                   ErrCodeDataKind = d.deviceClass;
               }) &&
           checkHeadDevice(
               lookups, node, ErrIPAdrDev, kMsgSheetErrIPAdrDevice, message, page,
               [](const ParsedDevice& d) {
                   // Narrower than for the error code: of those classes only 2 and 4 are accepted.
                   return d.packUnit != PackUnitBit && (d.deviceClass == 2 || d.deviceClass == 4);
               },
               [&](const ParsedDevice& d) {
                   ErrIPAdrDevCode = static_cast<LONG>(devAddressAsDword(d.device));
                   ErrIPAdrDataPack = d.packUnit;
                   ErrIPAdrDataKind = d.deviceClass;
               });
}

// Checks the head, then the items in chain order, numbering them from 0, and stops at the first
// item that fails. Items after it keep the codes and numbers they had, whereas within one item
// every consumer is still checked.
bool CPvdSheet::CheckedProperly(SheetLookups& lookups, long sheetNo, int* page) {
    SyncScheduleID = sheetNo;
    std::string message;
    bool passed = checkHead(lookups, message, page);
    short recordNo = 0;
    for (CProvidResourceData* item = firstItem; passed && item != nullptr; item = item->next) {
        passed = item->CheckedProperly(lookups, message, PorivdNodeName.c_str(),
                                       static_cast<short>(sheetNo), recordNo++, page);
    }
    // Kept in the row, so the outcome is written to the file with the sheet.
    Validity = passed ? 1 : 0;
    if (!passed) {
        platform::MessageBox(0, platform::formatText("'%s' Error:%s", {SheetName, message}),
                             program_invocation_short_name,
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
    }
    return passed;
}

// Builds the lookups for this one check; they are freed on return.
bool CPvdSheet::CheckedProperly(tolapi::CPitcCncSvr* pitcher, DeviceLookup deviceLookup,
                                long sheetNo, int* page) {
    const std::unique_ptr<SheetLookups> lookups = makeWyrCtrlSheetLookups(pitcher, deviceLookup);
    return CheckedProperly(*lookups, sheetNo, page);
}

}  // namespace planbase
