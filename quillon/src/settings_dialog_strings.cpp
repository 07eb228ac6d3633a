// Captions and control labels of the settings dialogs, English and Japanese.
#include "quillon/settings_dialog_strings.h"

#include "quillon/advanced_dialog.h"
#include "quillon/option_dialog.h"
#include "quillon/password_dialog.h"
#include "quillon/system_dialog.h"

#include "platform/string_table.h"

#include <iterator>

namespace quillon {

namespace {

// One key per dialog and control: control ids repeat between dialogs.
constexpr uint32_t key(uint32_t dialog, int control) {
    // Dialog 2 with control 15 gives 200015, and under dialog 0 the key is the control number
    // itself. Controls have to stay between 0 and 99999: dialog 1 with control 100000 would give
    // 200000, the key of dialog 2 with control 0, and a control of -1 would land at the top of the
    // previous dialog's range. Dialog numbers have to stay below 42950, where the product no
    // longer fits in 32 bits.
    return dialog * 100000u + static_cast<uint32_t>(control);
}

// Each row holds a key, the English text and the Japanese text. The kSettings names go through the
// same key function as real control ids, so within one dialog their numbers have to differ from
// those of its controls. A label that reads the same in several dialogs, such as the mode names of
// the password and system dialogs, still needs a row for each of them, unless it is moved to
// dialog 0 for all to share.
constexpr platform::StringEntry kTexts[] = {
    // Shared by the four dialogs (looked up under dialog 0).
    {key(0, kSettingsTextOk), "OK", "OK"},
    {key(0, kSettingsTextCancel), "Cancel", "キャンセル"},
    {key(0, kSettingsTextMs), "ms", "ms"},

    {key(IDD_TALLYSCOPE_OPTION, kSettingsCaption), "TallyScope Option", "TallyScope オプション"},
    {key(IDD_TALLYSCOPE_OPTION, IDC_OPTION_DISPLAY_MENU), "Display menu", "設定メニュー有り"},
    {key(IDD_TALLYSCOPE_OPTION, IDC_OPTION_DISPLAY_BUTTON), "Display button", "蓄積ボタン有り"},

    {key(IDD_ADVANCED_CONFIG, kSettingsCaption), "Advanced Configuration", "詳細設定"},
    {key(IDD_ADVANCED_CONFIG, IDC_CHARACTER_TIMEOUT), "Character Time Out", "キャラクタタイムアウト"},
    {key(IDD_ADVANCED_CONFIG, IDC_CONNECTION_TIMEOUT), "Connection Time Out", "接続タイムアウト"},
    {key(IDD_ADVANCED_CONFIG, IDC_DEVICE_RW_TIMEOUT), "Device R/W Time Out", "デバイス読み書きタイムアウト"},
    {key(IDD_ADVANCED_CONFIG, IDC_ACTION_TIMEOUT), "Action Time Out", "アクションタイムアウト"},
    {key(IDD_ADVANCED_CONFIG, IDC_FRAME_TIMEOUT), "Frame Time Out", "フレームタイムアウト"},
    {key(IDD_ADVANCED_CONFIG, IDC_TCPIP_TIMEOUT), "TCP/IP Time Out", "TCP/IP タイムアウト"},
    {key(IDD_ADVANCED_CONFIG, IDC_USE_DEFAULTS), "Use Defaults", "既定値に戻す"},

    {key(IDD_PASSWORD, kSettingsCaption), "Password", "パスワード"},
    {key(IDD_PASSWORD, 4015), "Administrator Mode", "管理者モード"},
    {key(IDD_PASSWORD, 4016), "Read/Write Mode", "読み書きモード"},
    {key(IDD_PASSWORD, 4017), "Read Only Mode", "読み出し専用モード"},
    {key(IDD_PASSWORD, 4020), "Disconnect Mode", "切断モード"},
    {key(IDD_PASSWORD, kSettingsTextPassword), "Password", "パスワード"},
    {key(IDD_PASSWORD, kSettingsTextConfirm), "Confirm", "確認"},
    {key(IDD_PASSWORD, kSettingsTextLogonMode), "Password Logon", "パスワードによるログオン"},
    {key(IDD_PASSWORD, IDC_LOGON_DISABLE), "Disable", "無効"},
    {key(IDD_PASSWORD, IDC_LOGON_ENABLE), "Enable", "有効"},

    {key(IDD_SYSTEM_CONFIG, kSettingsCaption), "System Configuration", "システム設定"},
    {key(IDD_SYSTEM_CONFIG, IDC_SYSTEM_CORVANE_DIR), "Quillon Folder", "Quillon フォルダ"},
    {key(IDD_SYSTEM_CONFIG, IDC_SYSTEM_DRAFTWELL_DIR), "Draftwell for Windows Folder", "Draftwell for Windows フォルダ"},
    {key(IDD_SYSTEM_CONFIG, IDC_SYSTEM_DDE_POLLING), "DDE Polling Time", "DDE ポーリング時間"},
    {key(IDD_SYSTEM_CONFIG, IDC_SYSTEM_STATUS_POLLING), "Status Monitor Polling Time", "ステータスモニタのポーリング時間"},
    {key(IDD_SYSTEM_CONFIG, kSettingsTextAutoLoadGroup), "Network Project File Auto Load",
     "ネットワークプロジェクトファイルの自動ロード"},
    {key(IDD_SYSTEM_CONFIG, IDC_SYSTEM_AUTO_LOAD), "Auto Load", "自動ロード"},
    {key(IDD_SYSTEM_CONFIG, IDC_SYSTEM_PROJECT_LABEL), "Network Project File Name", "ネットワークプロジェクトファイル名"},
    {key(IDD_SYSTEM_CONFIG, IDC_SYSTEM_BROWSE), "Browse ...", "参照..."},
    {key(IDD_SYSTEM_CONFIG, kSettingsTextPopupGroup), "DDE Pop Up Message", "DDE ポップアップメッセージ"},
    {key(IDD_SYSTEM_CONFIG, IDC_SYSTEM_DISPLAY_MESSAGE), "Display Message", "メッセージを表示"},
    {key(IDD_SYSTEM_CONFIG, IDC_SYSTEM_PERIOD_LABEL), "Display Period", "表示時間"},
    {key(IDD_SYSTEM_CONFIG, IDC_SYSTEM_PERIOD_UNIT), "ms", "ms"},
    {key(IDD_SYSTEM_CONFIG, kSettingsTextAutoLogonGroup), "Auto Log on", "自動ログオン"},
    {key(IDD_SYSTEM_CONFIG, IDC_SYSTEM_AUTO_LOGON), "Auto Log on", "自動ログオン"},
    {key(IDD_SYSTEM_CONFIG, IDC_SYSTEM_LEVEL_ADMINISTRATOR), "Administrator Mode", "管理者モード"},
    {key(IDD_SYSTEM_CONFIG, IDC_SYSTEM_LEVEL_READ_WRITE), "Read/Write Mode", "読み書きモード"},
    {key(IDD_SYSTEM_CONFIG, IDC_SYSTEM_LEVEL_READ_ONLY), "Read Only Mode", "読み出し専用モード"},
    {key(IDD_SYSTEM_CONFIG, IDC_SYSTEM_LEVEL_DISCONNECT), "Disconnect Mode", "切断モード"},
};
// The row count is taken from the array, so a new row needs no second edit.
constexpr platform::StringTable kTable(kTexts, std::size(kTexts));

}  // namespace

// Looks first for a text of the dialog's own and then for a shared one. The password dialog has no
// row for kSettingsTextOk, so that request falls through to dialog 0 and gives "OK", while
// kSettingsTextPassword is found at the first attempt. A dialog can therefore override a shared
// text by adding a row under its own id.
std::string SettingsDialogText(uint32_t dialogId, int control) {
    const std::string own = kTable.text(key(dialogId, control));
    // An empty text counts as not found, so a row left empty on purpose would still be replaced by
    // the shared text.
    return own.empty() ? kTable.text(key(0, control)) : own;
}

}  // namespace quillon
