// The device address input dialogs without a window: arranging the controls per mode, the data
// exchange with its refusals, and the check of the device text through the pitcher.
#include "tolapi/dev_input_model.h"

#include "tolapi/dev_input_texts.h"
#include "tolapi/mbcs.h"
#include "tolapi/pitcher_requests.h"

#include "platform/message_box.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace tolapi {
namespace {

using platform::DWORD;
using platform::WORD;

// At most `bytes` bytes of `text`, never ending inside a multi-byte character.
std::string cutBytes(const std::string& text, int bytes) {
    // One byte more than the limit, filled with zeros, so the text is terminated even when the
    // limit is reached.
    std::vector<char> buffer(static_cast<size_t>(bytes) + 1, 0);
    MbsCopyN(buffer.data(), text.c_str(), bytes);
    return buffer.data();
}

// At most `count` characters of `text`.
std::string cutCharacters(const std::string& text, int count) {
    size_t end = 0;
    for (int i = 0; i < count && end < text.size(); ++i) {
        // Steps over whole characters, so a double-byte one counts once and is never split. Should
        // the last length run past the text, substr stops at its end.
        end += static_cast<size_t>(MbsCharLength(text.c_str() + end));
    }
    return text.substr(0, end);
}

// The casts matter: bytes of multi-byte characters can be negative as char, and isspace is not
// defined for those.
std::string trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// An edit's text as a whole number within [lowest, highest]: digits with an optional sign and
// blanks around them, nothing else.
bool parseWhole(const std::string& text, long long lowest, long long highest, long long* out) {
    // Accepts " +12 " as 12 and refuses "12a", "1 2" and a lone sign. The digits are checked
    // beforehand because strtoll would quietly stop at the first odd character. The output is
    // written only on success.
    const std::string t = trimmed(text);
    if (t.empty()) return false;
    size_t digits = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (digits == t.size()) return false;
    for (size_t i = digits; i < t.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    }
    errno = 0;
    const long long value = std::strtoll(t.c_str(), nullptr, 10);
    if (errno == ERANGE || value < lowest || value > highest) return false;
    *out = value;
    return true;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return MbsICmp(a.c_str(), b.c_str()) == 0;
}

bool beginsIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// Kinds 2 to 5 and 6 to 9 are two sizes with four formats each; 10 to 12 are sizes without a
// format. Kind 7 gives size 2 and format 1, kind 11 gives size 4. Values outside 1 to 12 show as
// kind 1.
void DataKindToRadios(WORD kind, int* sizeIndex, int* formatIndex) {
    int size = 0;
    int format = 0;
    if (kind == 1) {
        size = 0;
    } else if (kind >= 2 && kind <= 5) {
        size = 1;
        format = kind - 2;
    } else if (kind >= 6 && kind <= 9) {
        size = 2;
        format = kind - 6;
    } else if (kind >= 10 && kind <= 12) {
        size = kind - 7;
    }
    if (sizeIndex != nullptr) *sizeIndex = size;
    if (formatIndex != nullptr) *formatIndex = format;
}

// Reverses DataKindToRadios for kinds 1 to 12: size 2 with format 1 gives 7 again. A format
// outside 0 to 3 counts as 0, and an unknown size gives kind 1.
WORD RadiosToDataKind(int sizeIndex, int formatIndex) {
    const int format = (formatIndex >= 0 && formatIndex <= 3) ? formatIndex : 0;
    switch (sizeIndex) {
        case 1:
            return static_cast<WORD>(2 + format);
        case 2:
            return static_cast<WORD>(6 + format);
        case 3:
            return 10;
        case 4:
            return 11;
        case 5:
            return 12;
        default:
            return 1;
    }
}

// The whole item has to match apart from case. Without a match the selection is cleared, so an
// earlier choice cannot pass for the wanted one.
int SelectCombItem(CComboBox* box, const char* text) {
    if (box == nullptr) return -1;
    const std::string wanted = text != nullptr ? text : "";
    for (int i = 0; i < box->GetCount(); ++i) {
        const std::string& item = box->GetLBText(i);
        if (beginsIgnoringCase(item, wanted) && equalsIgnoringCase(item, wanted)) {
            box->SetCurSel(i);
            return i;
        }
    }
    box->SetCurSel(-1);
    return -1;
}

CDevInputDlg::CDevInputDlg(platform::UINT dialogId) : m_dialogId(dialogId) {}

// The pitcher is kept as a pointer, so it has to outlive its use here; null is allowed, but then
// CheckDialogData accepts nothing except free text. Kind 0 is replaced by 2, as in SetDevType.
void CDevInputDlg::InitDevInputDlg(CPitcCncSvr* pitcher, const char* device, bool freeText,
                                   DWORD plcType, WORD kind, DWORD pollingTime) {
    m_pitcher = pitcher;
    m_device = cutBytes(device != nullptr ? device : "", kDevInputDeviceTextMax);
    m_freeText = freeText;
    m_plcType = plcType;
    m_kind = kind == 0 ? 2 : kind;
    m_pollingTime = pollingTime;
}

void CDevInputDlg::SetDevType(bool freeText, DWORD plcType, WORD kind) {
    // Takes over what was typed while the old mode still applies, because the new mode reads other
    // controls. ResetData then splits the resulting device text for the new type.
    UpdateData(true);
    m_freeText = freeText;
    m_plcType = plcType;
    m_kind = kind == 0 ? 2 : kind;
    ResetData();
    UpdateData(false);
}

// Free text passes without being parsed. Otherwise the merged device text must convert to an
// address for the current type and kind.
bool CDevInputDlg::CheckDialogData() {
    if (!UpdateData(true)) return false;
    if (m_freeText) return true;
    DEVADRSTR address{};
    return m_pitcher != nullptr &&
           m_pitcher->StrToDevAdr(m_device.c_str(), &address, m_plcType, m_kind);
}

void CDevInputDlg::ResetData() {
    if (m_freeText) {
        m_controls.freeTextVisible = true;
        m_controls.machineVisible = false;
        m_controls.deviceVisible = false;
        m_machineMode = false;
        return;
    }
    // Emptied before the split, so without a pitcher the fields show blank and not the parts of an
    // earlier device.
    m_devName.clear();
    m_addressText.clear();
    m_machineNo.clear();
    m_machineMode = false;
    m_controls.deviceNames.ResetContent();
    if (m_pitcher != nullptr) {
        m_pitcher->SplitDevAddr(m_device.c_str(), m_devName, m_addressText, m_machineNo, m_plcType,
                                m_kind);
        m_machineMode = m_pitcher->IsMachineMode(m_plcType, &m_machineLowest, &m_machineHighest);
        m_pitcher->GetDevNameList(m_controls.deviceNames, m_plcType, m_kind);
    }
    m_controls.freeTextVisible = false;
    m_controls.machineVisible = m_machineMode;
    m_controls.deviceVisible = true;
}

bool CDevInputDlg::OnInitDialog() {
    ResetData();
    // A text without a station (or station 0) still opens on a number the type accepts.
    if (m_machineMode && std::atoi(m_machineNo.c_str()) < m_machineLowest) {
        // With a lowest station of 1, an empty text reads as 0 and becomes 1.
        m_machineNo = std::to_string(m_machineLowest);
    }
    UpdateData(false);
    return true;
}

bool CDevInputDlg::OnOK() {
    return UpdateData(true);
}

// False moves the members to the controls, true moves the controls to the members. If the station
// number is refused, the members are still unchanged when this returns.
bool CDevInputDlg::UpdateData(bool saveAndValidate) {
    if (!saveAndValidate) {
        if (m_freeText) {
            m_controls.freeText = m_device;
        } else {
            // The detour through a number turns an empty station into "0". Saving parses this
            // field even when it is hidden, so it must always hold a valid integer.
            m_controls.machineNumber = std::to_string(std::atoi(m_machineNo.c_str()));
            m_controls.address = m_addressText;
            SelectCombItem(&m_controls.deviceNames, m_devName.c_str());
        }
        return true;
    }
    if (m_freeText) {
        m_device = cutBytes(m_controls.freeText, kDevInputDeviceTextMax);
        return true;
    }
    long long machine = 0;
    if (!parseWhole(m_controls.machineNumber, INT_MIN, INT_MAX, &machine)) {
        refuseField(kTextEnterInteger);
        return false;
    }
    m_machineNo = std::to_string(machine);
    m_addressText = cutBytes(m_controls.address, kDevInputAddressMax);
    const int selected = m_controls.deviceNames.GetCurSel();
    m_devName = selected >= 0 ? cutCharacters(m_controls.deviceNames.GetLBText(selected),
                                              kDevInputDeviceNameMax)
                              : std::string();
    std::string merged;
    // An unknown controller type leaves the device text as it was; the check then refuses it.
    if (m_pitcher != nullptr && m_pitcher->MergeDevAddr(m_devName.c_str(), m_addressText.c_str(),
                                                        m_machineNo.c_str(), merged, m_plcType)) {
        m_device = cutBytes(merged, kDevInputDeviceTextMax);
    }
    return true;
}

void CDevInputDlg::refuseField(platform::UINT textId) {
    const char* caption = tolapiDialogTexts().find(m_dialogId);
    platform::MessageBox(0, tolapiDialogTexts().text(textId), caption != nullptr ? caption : "",
                         platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

CDevIWithKind::CDevIWithKind(platform::UINT dialogId) : CDevInputDlg(dialogId) {}

void CDevIWithKind::SetDevType(bool freeText, DWORD plcType, WORD kind) {
    CDevInputDlg::SetDevType(freeText, plcType, kind);
    showFormatGroup();
}

bool CDevIWithKind::OnInitDialog() {
    CDevInputDlg::OnInitDialog();
    showFormatGroup();
    return true;
}

// When saving, the polling time is checked first and the kind is stored last, so a refusal in
// either step leaves m_kind at its old value. The polling time may be 0 to 4294967295.
bool CDevIWithKind::UpdateData(bool saveAndValidate) {
    if (!saveAndValidate) {
        DataKindToRadios(m_kind, &m_sizeIndex, &m_formatIndex);
        m_controls.sizeIndex = m_sizeIndex;
        m_controls.formatIndex = m_formatIndex;
        m_controls.pollingTime = std::to_string(m_pollingTime);
        return CDevInputDlg::UpdateData(false);
    }
    m_sizeIndex = m_controls.sizeIndex;
    m_formatIndex = m_controls.formatIndex;
    long long polling = 0;
    if (!parseWhole(m_controls.pollingTime, 0, UINT32_MAX, &polling)) {
        refuseField(kTextEnterPositiveInteger);
        return false;
    }
    m_pollingTime = static_cast<DWORD>(polling);
    if (!CDevInputDlg::UpdateData(true)) return false;
    m_kind = RadiosToDataKind(m_sizeIndex, m_formatIndex);
    return true;
}

// The first call merges the fields and takes the new kind. ResetData then splits the text again
// and reloads the device names for that kind; without it the list would still offer those of the
// old one.
void CDevIWithKind::OnKindClicked() {
    if (!UpdateData(true)) return;  // the refused field keeps the focus
    ResetData();
    UpdateData(false);
    showFormatGroup();
}

void CDevIWithKind::showFormatGroup() {
    // These are the kinds built from a size and a format; for the others RadiosToDataKind ignores
    // the format.
    m_controls.formatVisible = m_kind >= 2 && m_kind <= 9;
}

}  // namespace tolapi
