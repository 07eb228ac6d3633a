// The Advanced Configuration dialog's model.
#include "quillon/advanced_dialog.h"

#include "quillon/message_boxes.h"
#include "quillon/strings.h"
#include "quillon/settings_dialog_strings.h"

#include "tolapi/access_level.h"
#include "tolapi/wyr_ctrl.h"

#include "platform/message_box.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace quillon {

namespace {

using tolapi::CProjectCommon;

// Largest value of a signed 32-bit integer, 2^31 - 1; the record's fields themselves are handled
// as unsigned.
constexpr platform::DWORD kLongest = 2147483647;

// Each row holds the control, the record's field, the lowest and highest value and the default.
// The row index also addresses the dialog's texts, so row order must match the order in which the
// texts are shown.
constexpr std::array<AdvancedField, kAdvancedFieldCount> kFields = {{
    {IDC_CHARACTER_TIMEOUT, &CProjectCommon::CharTime, 500, 32767, 5000},
    {IDC_CONNECTION_TIMEOUT, &CProjectCommon::KeepAliveTime, 2000, kLongest, 20000},
    {IDC_DEVICE_RW_TIMEOUT, &CProjectCommon::ProtoclTime2, 500, kLongest, 3000},
    {IDC_ACTION_TIMEOUT, &CProjectCommon::ProtoclTime, 2000, kLongest, 20000},
    {IDC_FRAME_TIMEOUT, &CProjectCommon::FrameTime, 2000, kLongest, 10000},
    {IDC_TCPIP_TIMEOUT, &CProjectCommon::TCPIPTime, 2000, kLongest, 2000},
}};

// Created on first use, so it can be set from another file's static initialisation without
// depending on the order. It is empty until SetAdvancedDialogPresenter is called.
AdvancedDialogPresenter& presenter() {
    static AdvancedDialogPresenter instance;
    return instance;
}

}  // namespace

const std::array<AdvancedField, kAdvancedFieldCount>& AdvancedFields() {
    return kFields;
}

// Accepts decimal digits with blanks or tabs around them and nothing else: " 500 " gives 500,
// while "5 00", "+5" and an empty text give no value.
std::optional<platform::DWORD> readUnsigned(const std::string& text) {
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    // strtoull itself would take a minus sign and wrap the number around, so the first character
    // must already be a digit.
    if (*begin < '0' || *begin > '9') return std::nullopt;  // no sign, no empty field
    char* end = nullptr;
    // strtoull sets errno on overflow but never clears it, so a leftover ERANGE would refuse a
    // good number.
    errno = 0;
    const unsigned long long value = std::strtoull(begin, &end, 10);
    if (errno == ERANGE || value > std::numeric_limits<platform::DWORD>::max()) return std::nullopt;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return std::nullopt;
    return static_cast<platform::DWORD>(value);
}

// An empty result means the text was accepted. For limits 500 and 32767, "abc" gives the message
// for a non-number, "499" the range message with both limits, and "500" passes. The value is
// written only on success and may be null.
std::optional<DialogFailure> CheckUnsignedField(const std::string& text, platform::DWORD lowest, platform::DWORD highest,
                                                int control, platform::DWORD* value) {
    const std::optional<platform::DWORD> number = readUnsigned(text);
    if (!number) return DialogFailure{kStringEnterPositiveInteger, {}, control};
    if (*number < lowest || *number > highest)
        return DialogFailure{kStringIntegerRange, {std::to_string(lowest), std::to_string(highest)}, control};
    if (value != nullptr) *value = *number;
    return std::nullopt;
}

CAdvancedDlg::CAdvancedDlg(tolapi::CProjectCommon* record, tolapi::CWyrCtrl* server)
    : m_pRecord(record), m_pServer(server) {}

void CAdvancedDlg::OnInitDialog() {
    if (m_pRecord == nullptr) return;
    for (size_t i = 0; i < kFields.size(); ++i) texts[i] = std::to_string(m_pRecord->*kFields[i].field);
}

// Changes the texts only; the record keeps its values until OnOK.
void CAdvancedDlg::OnUseDefaults() {
    for (size_t i = 0; i < kFields.size(); ++i) texts[i] = std::to_string(kFields[i].defaultValue);
}

bool CAdvancedDlg::OnOK() {
    if (m_pServer == nullptr || m_pServer->CheckAccessRight(tolapi::kAccessRightAdministrator) == 0) {
        ErrorBox(kStringNotAdministrator);
        return false;
    }
    // Values are collected here first and copied only after the last field has passed. A refused
    // fourth field therefore leaves the record without the first three.
    std::array<platform::DWORD, kAdvancedFieldCount> values{};
    for (size_t i = 0; i < kFields.size(); ++i) {
        if (const std::optional<DialogFailure> refused =
                CheckUnsignedField(texts[i], kFields[i].lowest, kFields[i].highest, kFields[i].control, &values[i])) {
            // Tells the dialog which field to return to, set before the message appears.
            focusControl = refused->control;
            ShowDialogFailure(*refused);
            return false;
        }
    }
    if (m_pRecord != nullptr)
        for (size_t i = 0; i < kFields.size(); ++i) m_pRecord->*kFields[i].field = values[i];
    return true;
}

void SetAdvancedDialogPresenter(AdvancedDialogPresenter presenter) {
    // Qualified because the parameter hides the function of the same name.
    quillon::presenter() = std::move(presenter);
}

// The dialog lives only for this call, so the presenter must finish with it before returning. The
// texts are filled beforehand; without a presenter the answer is a cancel and the record stays
// unchanged.
int RunAdvancedDialog(tolapi::CProjectCommon& record, tolapi::CWyrCtrl* server) {
    CAdvancedDlg dialog(&record, server);
    dialog.OnInitDialog();
    if (!presenter()) return platform::IDCANCEL;
    return presenter()(dialog);
}

}  // namespace quillon
