// The Advanced Configuration dialog (2041): the six communication time-outs of the project's
// common record, in ms, with their ranges and defaults. It edits the record the Network
// Configuration dialog holds (its button 3011 opens it after the 15203 question).
#pragma once

#include "quillon/export.h"
#include "quillon/node_dialog.h"

#include "tolapi/published_tables.h"

#include "platform/win_types.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace tolapi {
class CWyrCtrl;
}

namespace quillon {

inline constexpr uint32_t IDD_ADVANCED_CONFIG = 2041;
inline constexpr int IDC_CHARACTER_TIMEOUT = 3012;
inline constexpr int IDC_CONNECTION_TIMEOUT = 3013;
inline constexpr int IDC_ACTION_TIMEOUT = 3014;
inline constexpr int IDC_FRAME_TIMEOUT = 3015;
inline constexpr int IDC_TCPIP_TIMEOUT = 3016;
inline constexpr int IDC_DEVICE_RW_TIMEOUT = 3017;
inline constexpr int IDC_USE_DEFAULTS = 3;

struct AdvancedField {
    int control;
    platform::DWORD tolapi::CProjectCommon::*field;
    platform::DWORD lowest;
    platform::DWORD highest;
    platform::DWORD defaultValue;
};

inline constexpr int kAdvancedFieldCount = 6;
// The fields in the dialog's order: character, connection, device R/W, action, frame, TCP/IP.
CORVANE_QUILLON_EXPORT const std::array<AdvancedField, kAdvancedFieldCount>& AdvancedFields();

// An unsigned field as the dialog framework reads it: blanks around, digits, at most 32 bits.
CORVANE_QUILLON_EXPORT std::optional<platform::DWORD> readUnsigned(const std::string& text);
// The framework's check of one unsigned field: 61713 when it holds no unsigned number, 61714 with
// the range when it is out of [lowest, highest].
CORVANE_QUILLON_EXPORT std::optional<DialogFailure> CheckUnsignedField(const std::string& text, platform::DWORD lowest,
                                                                       platform::DWORD highest, int control,
                                                                       platform::DWORD* value);

class CORVANE_QUILLON_EXPORT CAdvancedDlg {
public:
    // `record` is the record being edited; `server` gives the right (null: none).
    CAdvancedDlg(tolapi::CProjectCommon* record, tolapi::CWyrCtrl* server);

    // The record's six values into the texts.
    void OnInitDialog();
    // "Use Defaults": the six defaults into the texts; nothing is stored.
    void OnUseDefaults();
    // 9370 without the administrator right; then the range checks (the first field out of range
    // gets the focus and its message); then the six values go into the record. True when the
    // dialog ends with OK. Cancel changes nothing.
    bool OnOK();

    std::array<std::string, kAdvancedFieldCount> texts;  // in AdvancedFields() order
    int focusControl = 0;

private:
    tolapi::CProjectCommon* m_pRecord;
    tolapi::CWyrCtrl* m_pServer;
};

// Runs the dialog modally over `record`: IDOK or IDCANCEL (IDCANCEL without a presenter).
using AdvancedDialogPresenter = std::function<int(CAdvancedDlg& dialog)>;
CORVANE_QUILLON_EXPORT void SetAdvancedDialogPresenter(AdvancedDialogPresenter presenter);
CORVANE_QUILLON_EXPORT int RunAdvancedDialog(tolapi::CProjectCommon& record, tolapi::CWyrCtrl* server);

}  // namespace quillon
