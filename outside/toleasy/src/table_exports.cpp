// Lookups in the server's tables through TolEasy's client handle: node addresses and types, the
// PC's own address from the master header, the project's port, symbols, device names and their
// limits, the provider sheets the editor keeps, and the combo-box fillers.
#include "toleasy/toleasy.h"

#include "device_access.h"
#include "easy_client.h"
#include "text_out.h"

#include "tolapi/library_startup.h"
#include "tolapi/mbcs.h"
#include "tolapi/node_address.h"

#include <cstring>
#include <string>
#include <vector>

using toleasy::EasyClient;
using toleasy::EasyPitcher;

namespace {

// Runs `work` on the client handle under TolEasy's lock (its table connectors are shared by every
// thread of the process).
template <typename Work>
int32_t withClient(Work work) {
    // Taken before the client is asked for and held until the work returns, so a count and the
    // entries read after it are one turn among this process's threads. The mutex is recursive, so
    // the work may take it again.
    std::lock_guard lock(toleasy::stateMutex());
    int code = 0;
    EasyClient* c = toleasy::client(code);
    if (c == nullptr) return code;
    return work(*c);
}

std::string dotted(uint32_t ip) {
    char text[tolapi::kIpTextSize] = {};
    tolapi::wd_ToIPStr(ip, text, sizeof text);
    return text;
}

// A field that is full has no terminator, so the length stops at the field's size: "ABCD" in 4
// bytes gives all four characters, "AB" and a zero gives "AB".
std::string fieldText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

// The node's address and controller type: 0 or 9353.
int32_t nodeAddress(EasyClient& c, const char* node, uint32_t& ip, uint32_t& type) {
    if (node == nullptr || node[0] == '\0') return kTolEasyNodeNotRegistered;
    platform::DWORD address = 0;
    platform::DWORD plcType = 0;
    // The lookup's own code is dropped for 9353, and `ip` and `type` stay as the caller set them.
    if (c.GetIPAdr(node, &address, &plcType) != 0) return kTolEasyNodeNotRegistered;
    ip = address;
    type = plcType;
    return 0;
}

// An empty list means either no nodes or a count that could not be read; callers cannot tell the
// two apart.
std::vector<std::string> nodeNames(EasyClient& c) {
    std::vector<std::string> names;
    platform::WORD count = 0;
    if (c.GetAllNodesNo(&count) != 0) return names;
    for (platform::WORD i = 0; i < count; ++i) {
        char name[32] = {};
        // An entry that cannot be read is passed over and the walk goes on, unlike the symbol
        // walks below, which stop at the first such entry.
        if (c.GetSpecifiedNodeProperty(i, name) == 0) names.emplace_back(name);
    }
    return names;
}

// The symbol of the node (or a global one) named `name`, without regard to case.
bool findSymbol(EasyClient& c, const char* node, const char* name, tolapi::CSymbol& out) {
    if (name == nullptr || name[0] == '\0') return false;
    // The node's symbols come first, so they win over a global symbol of the same name. With a
    // null node both rounds walk the global ones.
    for (const char* owner : {node, static_cast<const char*>(nullptr)}) {
        platform::WORD count = 0;
        if (c.GetAllSymbolsNo(owner, &count) != 0) continue;
        for (platform::WORD i = 0; i < count; ++i) {
            tolapi::CSymbol symbol{};
            // This ends the walk of this owner only; after the node's symbols the global ones are
            // still searched.
            if (c.GetSpecifiedSymbolProperty(&symbol, owner, i) != 0) break;
            if (tolapi::MbsICmp(fieldText(symbol.Name, sizeof symbol.Name).c_str(), name) == 0) {
                out = symbol;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

extern "C" {

int32_t EasyGetIPAdr(const char* node, char* address, uint32_t size, int32_t* nodeType) {
    return withClient([&](EasyClient& c) {
        uint32_t ip = 0;
        uint32_t type = 0;
        if (int32_t code = nodeAddress(c, node, ip, type)) return code;
        // A PC is folded into one value; any other controller keeps only the low byte of its type,
        // so 0x0123 would be given as 0x23. It is set before the address is copied, so it holds
        // even when the text is cut.
        if (nodeType != nullptr)
            *nodeType = tolapi::IsWindowsPC(static_cast<platform::WORD>(type))
                            ? kPcNodeType
                            : static_cast<int32_t>(type & 0xFF);
        return toleasy::copyText(dotted(ip), address, size);
    });
}

int32_t EasyGetIPAdrM(uint32_t handle, const char* node, char* address, uint32_t size,
                      int32_t* nodeValue) {
    // The handle is only checked to be one of the calling thread's; the lookup itself goes through
    // the shared client handle.
    if (toleasy::handlePitcher(handle) == nullptr) return kTolEasyIllegalHandle;
    return withClient([&](EasyClient& c) {
        uint32_t ip = 0;
        uint32_t type = 0;
        if (int32_t code = nodeAddress(c, node, ip, type)) return code;
        // The whole type value, without the PC mapping and the cut to one byte that EasyGetIPAdr
        // makes.
        if (nodeValue != nullptr) *nodeValue = static_cast<int32_t>(type);
        return toleasy::copyText(dotted(ip), address, size);
    });
}

int32_t EasyGetMyIPAdr(char* address, uint32_t size) {
    return withClient([&](EasyClient& c) {
        tolapi::CWYRMaster* master = c.GetWyrMaster();
        master->ComLock();
        const tolapi::CWYRMemImage* image = master->GetImage();
        // The value is copied out while the master is locked. A missing image and an empty value
        // list both become 0, which is answered as a node not registered.
        const uint32_t first =
            image != nullptr && image->serverValueCount > 0 ? image->serverValues[0] : 0;
        // Unlocked before the test of `first`, so that no return leaves the master locked.
        master->ComUnlock();
        if (first == 0) return kTolEasyNodeNotRegistered;
        return toleasy::copyText(dotted(first), address, size);
    });
}

int32_t EasyGetPortNo(int32_t* port, int32_t* flags) {
    return withClient([&](EasyClient& c) {
        platform::WORD value = 0;
        platform::DWORD projectFlags = 0;
        if (int code = c.GetPortNo(&value, &projectFlags)) return code;
        if (port != nullptr) *port = value;
        if (flags != nullptr) *flags = static_cast<int32_t>(projectFlags);
        return 0;
    });
}

int32_t EasyGetAppKindM(uint32_t handle, const char* node, const char* device, uint16_t* kind) {
    if (kind == nullptr || device == nullptr) return kTolEasyIllegalParameter;
    return toleasy::withPitcher(handle, [&](EasyPitcher& pitcher) {
        const char* nodeText = node != nullptr && node[0] != '\0' ? node : nullptr;
        // A symbol or a suffix names its kind; a plain device is a word device when it can be
        // read as words, else a bit device.
        int first = 0;
        // Kind 0 leaves the choice to the text itself. If that fails, 2 (words) goes before 1
        // (bits), so a device that can be read both ways is given as 2.
        for (uint16_t tried : {uint16_t{0}, uint16_t{2}, uint16_t{1}}) {
            // Made anew for each try, so nothing of a failed split reaches the next one.
            tolapi::CCmdLine line(&pitcher);
            const int code = line.SplitCmdLine(nodeText, device, tried, 0);
            if (code == 0) {
                *kind = tried != 0 ? tried : line.GetAppKind();
                return 0;
            }
            // The caller gets the code of the try with kind 0, not that of the later guesses;
            // `kind` stays untouched when all three fail.
            if (first == 0) first = code;
        }
        return first;
    });
}

int32_t EasyGetAppKind(const char* node, const char* device, uint16_t* kind) {
    return EasyGetAppKindM(0, node, device, kind);
}

int32_t AddDevName(const char* node, const char* start, char* name, uint32_t size, int32_t offset,
                   uint16_t kind) {
    if (start == nullptr || name == nullptr || size == 0) return kTolEasyIllegalParameter;
    // A backup names every value from its chunk's first device: the thread's pitcher and its
    // split are kept from call to call.
    int code = 0;
    EasyPitcher* pitcher = toleasy::threadPitcher(code);
    if (pitcher == nullptr) return code;
    bool deviceSymbols = true;
    // The split belongs to the pitcher, which keeps four of them: it is not freed here, and a
    // later keptSplit on this thread may replace it.
    tolapi::CCmdLine* line = pitcher->keptSplit(node, start, kind, code, deviceSymbols);
    if (line == nullptr) return code;
    std::string made;
    // A view of either `made` or `device`. Both are declared outside the branches because the view
    // is read after them.
    std::string_view text;
    char device[64] = {};
    if (deviceSymbols) {
        if ((code = line->MakeNextDeviceName(made, offset, 1, true)) != 0) return code;
        text = made;
    } else {
        // What MakeNextDeviceName does when no symbol can name the device (the controller type's
        // text of the address), written straight into a buffer.
        if ((code = line->MakeDevSpecification(offset, 1)) != 0) return code;
        // A copy, so that the conversion is handed no pointer into the kept split.
        tolapi::DEVADRSTR address = line->GetDevSpecification()->device;
        if (!pitcher->DevAdrToStr(device, sizeof device, &address, line->GetPLCType(), line->GetAppKind()))
            return 9455;  // "Illegal symbol name", as MakeNextDeviceName gives it
        text = device;
    }
    // The device alone: the node is the caller's.
    const size_t bang = text.find('!');
    // For "NODE!D100" the mark is at 4 and five characters go, leaving "D100"; a text without the
    // mark stays whole.
    if (bang != std::string_view::npos) text.remove_prefix(bang + 1);
    return toleasy::copyText(text, name, size);
}

int32_t DevNameToSymbol(const char* node, const char* device, uint16_t kind, char* symbol,
                        uint32_t size) {
    constexpr int32_t kNoSymbol = 9408;  // "Symbol relating with appointed device name is..."
    if (device == nullptr || symbol == nullptr || size == 0) return kTolEasyIllegalParameter;
    return toleasy::withPitcher(0, [&](EasyPitcher& pitcher) {
        toleasy::ResolvedDevice target;
        // The device is resolved once, before the lock is taken; each symbol's device is then
        // resolved the same way and compared with it.
        if (int code = toleasy::resolveDevice(pitcher, node, device, kind, 0, 1, target))
            return code;
        std::lock_guard lock(toleasy::stateMutex());
        int code = 0;
        EasyClient* c = toleasy::client(code);
        if (c == nullptr) return code;
        for (const char* owner : {node, static_cast<const char*>(nullptr)}) {
            platform::WORD count = 0;
            if (c->GetAllSymbolsNo(owner, &count) != 0) continue;
            for (platform::WORD i = 0; i < count; ++i) {
                tolapi::CSymbol s{};
                if (c->GetSpecifiedSymbolProperty(&s, owner, i) != 0) break;
                toleasy::ResolvedDevice candidate;
                const std::string text = fieldText(s.Device, sizeof s.Device);
                // A symbol whose device does not resolve with the asked kind is no match, and the
                // walk goes on. Global symbols are resolved against the caller's node too.
                if (toleasy::resolveDevice(pitcher, node, text.c_str(), kind, 0, 1, candidate) != 0)
                    continue;
                // Device code and address are compared, not texts, so another spelling of the same
                // device still matches. The first match wins when several symbols name one device.
                if (candidate.spec.device.devCode == target.spec.device.devCode &&
                    candidate.spec.device.address == target.spec.device.address)
                    return toleasy::copyText(fieldText(s.Name, sizeof s.Name), symbol, size);
            }
        }
        // Also the answer when the symbols could not be counted or read, since the loops pass over
        // those failures.
        return kNoSymbol;
    });
}

int32_t EasyIsS1Symbol(const char* node, const char* device) {
    tolapi::CSymbol symbol{};
    const int32_t found =
        withClient([&](EasyClient& c) { return findSymbol(c, node, device, symbol) ? 1 : 0; });
    // withClient may give back an error code instead of 0 or 1; such a code counts as no symbol.
    return found == 1 ? 1 : 0;
}

int32_t EasyS1AccessCountCheck(const char* node, const char* device, uint16_t kind, uint16_t count,
                               int32_t read, uint16_t* maximum) {
    // Stays -1 when the thread has no pitcher or the device does not resolve. The code of
    // withPitcher is not looked at, so those cases end in the refusal below.
    int32_t largest = -1;
    toleasy::withPitcher(0, [&](EasyPitcher& pitcher) {
        toleasy::ResolvedDevice resolved;
        if (int code = toleasy::resolveDevice(pitcher, node, device, kind, 0, 1, resolved))
            return code;
        largest = tolapi::CPitcCncSvr::GetS1AccessCount1(resolved.spec.packUnit, kind, read != 0);
        return 0;
    });
    // Keeps the cast to 16 bits below from cutting the limit; a refused device reports a maximum
    // of 0.
    if (largest < 0 || largest > 0xFFFF) {
        if (maximum != nullptr) *maximum = 0;
        return 0;
    }
    if (maximum != nullptr) *maximum = static_cast<uint16_t>(largest);
    // With a limit of 64, counts 1 to 64 give 1, while 0 and 65 give 0. `maximum` is set either
    // way.
    return count >= 1 && count <= largest ? 1 : 0;
}

int32_t GetAllNodesNameToCmb(tolapi::CComboBox* box) {
    if (box == nullptr) return kTolEasyIllegalParameter;
    // Emptied before the client is asked for, so a failure leaves an empty box and not the names
    // of an earlier fill.
    box->ResetContent();
    return withClient([&](EasyClient& c) {
        for (const std::string& name : nodeNames(c)) box->AddString(name);
        return 0;
    });
}

int32_t GetAllSymbolsNameToCmb(const char* node, tolapi::CComboBox* box) {
    if (box == nullptr) return kTolEasyIllegalParameter;
    box->ResetContent();
    return withClient([&](EasyClient& c) {
        platform::WORD count = 0;
        // Here a failed count reaches the caller as its code, whereas the node filler answers 0
        // with an empty box.
        if (int code = c.GetAllSymbolsNo(node, &count)) return code;
        for (platform::WORD i = 0; i < count; ++i) {
            tolapi::CSymbol s{};
            // The names added so far stay in the box and the call still answers 0.
            if (c.GetSpecifiedSymbolProperty(&s, node, i) != 0) break;
            box->AddString(fieldText(s.Name, sizeof s.Name));
        }
        return 0;
    });
}

int32_t GetAllSymbolsCount(const char* node, uint16_t* count) {
    if (count == nullptr) return kTolEasyIllegalParameter;
    return withClient([&](EasyClient& c) {
        platform::WORD n = 0;
        if (int code = c.GetAllSymbolsNo(node, &n)) return code;
        *count = n;
        return 0;
    });
}

int32_t GetSpecifiedSymbolInformation(const char* node, uint16_t index, tolapi::CSymbol* record) {
    if (record == nullptr) return kTolEasyIllegalParameter;
    // The index is not checked here: the table's own lookup judges it, and its code is returned as
    // it is.
    return withClient(
        [&](EasyClient& c) { return c.GetSpecifiedSymbolProperty(record, node, index); });
}

int32_t GetSpecifiedNodeName(uint16_t index, char* name, uint32_t size, uint32_t* ip,
                             int32_t* type) {
    if (name == nullptr || size == 0) return kTolEasyIllegalParameter;
    return withClient([&](EasyClient& c) {
        char text[32] = {};
        if (int code = c.GetSpecifiedNodeProperty(index, text)) return code;
        uint32_t address = 0;
        uint32_t plcType = 0;
        // The result is ignored on purpose: a node whose address cannot be found is still named,
        // with the 0 address and 0 type set above.
        nodeAddress(c, text, address, plcType);
        if (ip != nullptr) *ip = address;
        if (type != nullptr) *type = static_cast<int32_t>(plcType);
        return toleasy::copyText(text, name, size);
    });
}

}  // extern "C"

namespace {

// The provider-sheet names the editor keeps in the easy-access image, bounded by the image.
std::vector<std::string> sheetNames() {
    std::vector<std::string> names;
    tolapi::CTLEasyCommonAccess access;
    // Lives only for this call, so the names are copied out as strings and no caller holds a
    // pointer into the image.
    if (access.m_pData == nullptr) return names;
    uint32_t count = access.m_pData->nameCount;
    // The count comes from the image, so it is held to the size of the name table before it bounds
    // the loop.
    if (count > tolapi::kMaxProviderSheetNames) count = tolapi::kMaxProviderSheetNames;
    for (uint32_t i = 0; i < count; ++i)
        names.push_back(fieldText(access.m_pData->names[i], tolapi::kProviderSheetNameSize));
    return names;
}

}  // namespace

extern "C" {

int32_t GetAllSheetsNameToCmb(tolapi::CComboBox* box) {
    if (box == nullptr) return kTolEasyIllegalParameter;
    box->ResetContent();
    // Needs neither the client handle nor TolEasy's lock; without the image the box just stays
    // empty and the answer is 0.
    for (const std::string& name : sheetNames()) box->AddString(name);
    return 0;
}

int32_t GetAllSheetsCount(uint16_t* count) {
    if (count == nullptr) return kTolEasyIllegalParameter;
    *count = static_cast<uint16_t>(sheetNames().size());
    return 0;
}

int32_t GetSpecifiedSheetName(uint16_t index, char* name, uint32_t size) {
    // The list is read anew on each call, so an index taken from an earlier count is checked
    // against the names as they are now.
    const std::vector<std::string> names = sheetNames();
    if (index >= names.size()) return kTolEasyNotRegistered;
    // A null buffer or size 0 is refused by copyText, so a bad index is reported before a bad
    // buffer.
    return toleasy::copyText(names[index], name, size);
}

}  // extern "C"
