// CLadderTabDLL and the exports over LadderTab: one controller type's table loaded from the folder
// of its published path, and the device-text conversions, name lists and station numbers.
#include "tolapi/controller_types.h"

#include "laddertab/laddertab.h"

#include <cstdio>
#include <cstring>

namespace tolapi {

namespace {

::DEVADRSTR toLadderTab(const DEVADRSTR& address) {
    ::DEVADRSTR out;
    // Two separate types share this name, one in this namespace and one global. The byte copy
    // relies on both having the same size and layout, so a change to one must be made in the
    // other.
    std::memcpy(&out, &address, sizeof(out));
    return out;
}

}  // namespace

CLadderTabDLL::~CLadderTabDLL() {
    // Zero means that no table was made, so there is nothing to free.
    if (m_handle != 0) _LTAB_FreeLadderTab(m_handle);
}

bool CLadderTabDLL::Load(WORD type, const CLadderTab* table) {
    // The type is recorded first and stays set even if loading fails.
    m_type = type;
    if (table == nullptr) return false;
    m_handle = _LTAB_MakeLadderTab("");
    if (m_handle == 0) return false;
    // Folder (without a trailing separator) and file name of the published path.
    const std::string& path = table->GetPath();
    // Either kind of slash ends the folder: "C:/Tab/A.TBL" splits into "C:/Tab" and "A.TBL". A
    // path without a slash is all file name, and the library's folder is then left unset.
    const size_t cut = path.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut);
    const std::string file = cut == std::string::npos ? path : path.substr(cut + 1);
    if (!folder.empty()) _LTAB_SetLadderTabPath(m_handle, folder.c_str());
    // The folder must be set before this call, as only the bare file name is passed. On failure
    // the handle is kept and the destructor frees it.
    return _LTAB_LoadPLCTable(m_handle, file.c_str(), 1, 1) == 1;
}

bool CLadderTabDLL::StrToDevAdr(const char* text, DEVADRSTR* out, int codeType) {
    if (text == nullptr || out == nullptr) return false;
    char copy[LTAB_DEVTEXT_SIZE * 8];
    std::snprintf(copy, sizeof(copy), "%s", text);
    // The two calls signal failure differently: the check by -1, the conversion by any value other
    // than 0. The check gets a copy, so the conversion reads the caller's text unchanged.
    if (_LTAB_CheckDeviceAddr(m_handle, copy, codeType) == -1) return false;
    ::DEVADRSTR address{};
    if (_LTAB_SetDeviceAddr(m_handle, text, &address, codeType) != 0) return false;
    // The caller's record is written only after both steps have passed.
    std::memcpy(out, &address, sizeof(*out));
    return true;
}

bool CLadderTabDLL::DevAdrToStr(char* out, size_t outSize, const DEVADRSTR* address, int codeType) {
    if (out == nullptr || outSize == 0 || address == nullptr) return false;
    char text[LTAB_DEVTEXT_SIZE] = {};
    const ::DEVADRSTR converted = toLadderTab(*address);
    _LTAB_GetDeviceAddr(m_handle, text, &converted, codeType);
    // Clearing the whole buffer makes each later failure leave an empty string, and it supplies
    // the terminator for the copy below.
    std::memset(out, 0, outSize);
    if (text[0] == 0 || std::memcmp(text, "????", 5) == 0) return false;
    const size_t length = strnlen(text, sizeof text);
    if (length >= outSize) return false;  // never hand out a cut device text
    std::memcpy(out, text, length);
    return true;
}

bool CLadderTabDLL::GetDevNameList(CComboBox& box, int codeType) {
    // The box is emptied first, so a failed call leaves no names from an earlier list.
    box.ResetContent();
    LTAB_ADDRNAME* list = nullptr;
    const int16_t count = _LTAB_GetAddrList(m_handle, &list, codeType);
    if (list == nullptr) return false;
    for (int16_t i = 0; i < count; ++i) {
        // The length is bounded by the field size because a name that fills the field may have no
        // terminator.
        const std::string name(list[i].name, strnlen(list[i].name, LTAB_ADDRNAME_SIZE));
        // "...." becomes a blank row. Empty names and names with '#' as first or third character
        // are left out, so "AB#" is dropped while "A#" stays.
        if (name == "....") {
            box.AddString("");
        } else if (!name.empty() && name[0] != '#' && !(name.size() > 2 && name[2] == '#')) {
            box.AddString(name);
        }
    }
    // The list belongs to the library and goes back to it once the loop is done with the entries.
    _LTAB_FreeAddrList(m_handle, list);
    return true;
}

bool CLadderTabDLL::SplitDevAddr(const char* text, std::string& name, std::string& address,
                                 std::string& station, int codeType) {
    // The outputs are cleared before any check, so a false result leaves all three empty.
    name.clear();
    address.clear();
    station.clear();
    if (text == nullptr) return false;
    std::string rest = text;
    if (_LTAB_IsMachineMode(m_handle) != 0) {
        // Two station digits and "/" come before the device text.
        if (rest.size() < 3) return false;
        // For "03/D100" the station is "03" and "D100" remains. A text of exactly three characters
        // leaves an empty device text, which is still accepted.
        station = rest.substr(0, 2);
        rest = rest.substr(3);
    }
    // The library call writes the name into its argument, so it gets a writable, terminated copy
    // and rest keeps the full text.
    std::vector<char> buffer(rest.begin(), rest.end());
    buffer.push_back(0);
    _LTAB_GetDevName(m_handle, buffer.data(), codeType);
    name = buffer.data();
    // The address is what follows the name by length: "D" taken from "D100" leaves "100". A name
    // longer than the text would make substr throw, so the address is then empty.
    address = name.size() <= rest.size() ? rest.substr(name.size()) : std::string();
    return true;
}

void CLadderTabDLL::MergeDevAddr(const char* name, const char* address, const char* station,
                                 std::string& out) {
    const std::string n = name != nullptr ? name : "";
    const std::string a = address != nullptr ? address : "";
    if (_LTAB_IsMachineMode(m_handle) != 0) {
        char stationText[16];
        // The station is padded to two digits to match what SplitDevAddr cuts off: "3" becomes
        // "03/", and a null or non-numeric station becomes "00/".
        std::snprintf(stationText, sizeof(stationText), "%02d/",
                      station != nullptr ? std::atoi(station) : 0);
        out = stationText + n + a;
    } else {
        out = n + a;
    }
}

bool CLadderTabDLL::IsMachineMode(int* lowest, int* highest) {
    // Outside machine mode the limits are not written, so the caller must test the result before
    // using them.
    if (_LTAB_IsMachineMode(m_handle) == 0) return false;
    if (lowest != nullptr) *lowest = _LTAB_GetMinMachineNo(m_handle);
    if (highest != nullptr) *highest = _LTAB_GetMaxMachineNo(m_handle);
    return true;
}

DWORD GetBitContinuity(BYTE (*address)[4], int plcType, DWORD deviceType, DWORD attribute,
                       DWORD bitFlag) {
    return _LTAB_GetBitContinuity(address, plcType, deviceType, attribute, bitFlag);
}

WORD ToCutMachineNo(DWORD code, DWORD value) {
    // The library takes the code by pointer, so it works on a local copy. Only the low 16 bits of
    // its result are returned: 0x12345 would come back as 0x2345.
    uint32_t copy = code;
    return static_cast<WORD>(_LTAB_CutMachineNoInAddrCode(&copy, value) & 0xFFFF);
}

}  // namespace tolapi
