// The command panel library's texts in English and Japanese, and its message boxes.
#include "report_panel/panel_texts.h"

#include "platform/message_box.h"

#include <iterator>

namespace report_panel {

namespace {

// Holds the command panel's texts as rows of id, English and Japanese, and shows message boxes
// built from them. Callers look a text up by id, or pass the id to PanelMessageBoxRes, which
// resolves it, completes the box style and displays it under the shared title. Some rows are more
// than captions: the font rows feed CreateButtonFont, and rows containing %s are format patterns.
// Both languages of such a row must keep their placeholder, or the inserted name or error text
// would be lost.
constexpr platform::StringEntry kEntries[] = {
    {kColumnProcessName, "Process Name", "処理名"},
    {kColumnCommand, "Command", "コマンド"},
    {kColumnProviderName, "Provider Information Name", "プロバイダ情報名"},
    {kColumnComment, "Comment", "コメント"},
    {kTextNoProcessName, "Process Name is not defined. Enter a Process Name.",
     "処理名が設定されていません。処理名を入力してください。"},
    {kTextNoCommand, "Command is not designated. Designate a command.",
     "コマンドが指定されていません。コマンドを指定してください。"},
    {kHintCopyBook, "Change current sheet (being used by Action) to new sheet copied from template.",
     "アクションで使用中のシートを、テンプレートからコピーした新しいシートに切り替えます。"},
    {kHintClose, "Quit Excel (being used by Action)", "アクションで使用中の Excel を終了します。"},
    {kHintPrintBook, "Print out all Excel books (being used by Action)",
     "アクションで使用中の Excel ブックをすべて印刷します。"},
    {kHintShow, "Display Excel Book (being used by Action)",
     "アクションで使用中の Excel ブックを表示します。"},
    {kHintHide, "Hide Excel Book (being used by Action)",
     "アクションで使用中の Excel ブックを隠します。"},
    {kHintPrintSheet, "Print out select Excel sheet (being used by Action)",
     "アクションで使用中の Excel シートを選んで印刷します。"},
    {kHintNewBook, "Create new (empty) Excel Book (being used by Action) ",
     "アクションで使用する新しい (空の) Excel ブックを作ります。"},
    {kHintCopySheet,
     "Change current sheet (being used by Action) to new sheet copied from template.",
     "アクションで使用中のシートを、テンプレートからコピーした新しいシートに切り替えます。"},
    {kHintCopySheets,
     "Change all sheets (being used by Action) to new sheet copied from template.",
     "アクションで使用中のすべてのシートを、テンプレートからコピーした新しいシートに切り替えます。"},
    {kHintBackSpace, "Delete 1 command from commands currently being edited.",
     "編集中のコマンドから 1 つ削除します。"},
    {kHintClear, "Delete all commands currently being edited.",
     "編集中のコマンドをすべて削除します。"},
    {kHintGroup, "Perform User-created group. Select group to be run.",
     "ユーザーが作成したグループを実行します。実行するグループを選んでください。"},
    {kTextDoNotSet, "(Do not set)", "(設定しない)"},
    {kTextNoProviderEdit, "Failed to call up Provider Edit Screen.",
     "プロバイダ編集画面を呼び出せませんでした。"},
    {kTextNoProviderWizard, "Failed to call up Provider Information Creation Wizard.",
     "プロバイダ情報作成ウィザードを呼び出せませんでした。"},
    {kHintOk, "Closing Command Edit Tool dialog box.", "コマンド編集ツールを閉じます。"},
    {kTextNoIpAddress, "Failed to aquire IP Address.", "IP アドレスを取得できませんでした。"},
    {kTextNodeNotRegistered,
     "Command cannot be executed since this node is not registered as a participating node. "
     "Please register this node before executing command. ",
     "このノードが参加ノードとして登録されていないため、コマンドを実行できません。"
     "このノードを登録してからコマンドを実行してください。"},
    {kTextSendFailed, "Command cannot be executed because of the following error.\n\n(%s)",
     "次のエラーのため、コマンドを実行できません。\n\n(%s)"},
    {kTextTemporaryFileFailed, "Failed to open the temporary data file.",
     "一時データファイルを開けませんでした。"},
    {kTextDuplicateName, "Since a Command Line Name with the same name may already exist.",
     "同じ名前のコマンドライン名がすでに存在する可能性があります。"},
    {kTextCommandTooLong,
     "The command character string is too long. Please shorten this string.\n",
     "コマンド文字列が長すぎます。短くしてください。\n"},
    {kTextAskDelete, "OK to delete \"%s\"?", "「%s」を削除してもよろしいですか?"},
    {kTextSelectCopySheet, "Select the Sheet Name to copy.", "コピーするシート名を選んでください。"},
    {kTextSelectPrintSheet, "Select the Sheet Name to print.",
     "印刷するシート名を選んでください。"},
    {kButtonFontFace, "Arial", "ＭＳ Ｐゴシック"},
    {kButtonFontSize, "8", "9"},
    {kTextWizard, "Wizard", "ウィザード"},
    {kTextDistributorSettings, "Distributor Settings", "配信元の設定"},
    {kCaptionSettings, "Settings", "設定"},
    {kCaptionProcess, "Process", "処理"},
    {kCaptionCommandList, "Comand List", "コマンド一覧"},
    {kCaptionPanelLayout, "Command Panel Layout", "コマンドパネル配置"},
    {kHintWindowText, "This Space is View Help String", "ここにヘルプが表示されます"},
    {kCaptionSelectSheet, "Select a sheet.", "シートを選んでください。"},
    {kLabelCommand, "Command", "コマンド"},
    {kLabelGroup, "Group", "グループ"},
    {kLabelHelp, "HELP", "ヘルプ"},
    {kLabelOk, "OK", "OK"},
    {kLabelCancel, "CANCEL", "キャンセル"},
    {kLabelAutoStart, "Auto Start", "自動起動"},
    {kLabelStartTiming, "Command Start Timing Settings", "コマンド起動タイミングの設定"},
    {kLabelManualStart, "Manual Start", "手動起動"},
    {kLabelUsePanel, "Use Command Panel.(PC Screen)", "コマンドパネルを使う (PC 画面)"},
    {kLabelPanelLayout, "Panel Layout", "パネル配置"},
    {kLabelAutoRegister, "Auto Register to Panel when adding Command",
     "コマンド追加時にパネルへ自動登録する"},
    {kLabelAddCommand, "Add Command", "コマンド追加"},
    {kLabelEditCommand, "Edit Command", "コマンド編集"},
    {kLabelDeleteCommand, "Delete Command", "コマンド削除"},
    {kLabelHelpButton, "&Help", "ヘルプ(&H)"},
    {kLabelCommandLineName, "Command Line Name", "コマンドライン名"},
    {kLabelComment, "Comment", "コメント"},
    {kMenuShowPanel, "Show command panel", "コマンドパネルを表示"},
    {kMenuHidePanel, "Hide command panel", "コマンドパネルを隠す"},
    {kMenuShowBook, "Show Book", "ブックを表示"},
    {kMenuHideBook, "Hide Book", "ブックを隠す"},
    {kMenuQuitExcel, "Quit Excel", "Excel を終了"},
    {kMenuCancel, "Cancel", "キャンセル"},
};

// The row count comes from the array itself, so a new row needs no second edit here.
constexpr platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

// Gives access to the table itself, for callers that need more than a single text; it has static
// lifetime, so the reference stays valid.
const platform::StringTable& panelStrings() {
    return kTable;
}

// Returns a string of its own, which callers may change or keep. Code that compares the result, as
// CreateButtonFont does with "8", depends on the exact characters in the row.
std::string panelText(uint32_t id) {
    return kTable.text(id);
}

// Adds the exclamation icon when the caller chose none and the buttons are OK, OK/Cancel, Yes/No
// or Yes/No/Cancel. Other button sets pass through without an icon, and an icon already chosen is
// kept. The remaining flags are preserved.
platform::UINT PanelBoxStyle(platform::UINT style) {
    // MB_OK is zero, so a style naming no buttons counts as an OK box: MB_TOPMOST alone leaves 0
    // after masking and therefore gets the icon.
    const platform::UINT buttons = style & platform::MB_TYPEMASK;
    const bool takesIcon = buttons == platform::MB_OK || buttons == platform::MB_OKCANCEL ||
                           buttons == platform::MB_YESNOCANCEL || buttons == platform::MB_YESNO;
    if ((style & platform::MB_ICONMASK) == 0 && takesIcon) style |= platform::MB_ICONEXCLAMATION;
    return style;
}

// The common exit for the panel's boxes: going through here gives them the same title and icon
// rule. The owner argument is 0, so the box isn't tied to a panel window; callers wanting it in
// front pass MB_TOPMOST. The return value is the platform's answer, needed for questions such as
// the delete prompt.
int PanelMessageBox(const std::string& text, platform::UINT style) {
    return platform::MessageBox(0, text, kPanelBoxTitle, PanelBoxStyle(style));
}

// Shows the row's text as it stands. A row with a %s placeholder has to be formatted first and
// passed to PanelMessageBox, as SendPanelCommand does for a failed send.
int PanelMessageBoxRes(uint32_t id, platform::UINT style) {
    return PanelMessageBox(panelText(id), style);
}

}  // namespace report_panel
