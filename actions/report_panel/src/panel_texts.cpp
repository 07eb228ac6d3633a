// The command panel library's texts in English and Japanese, and its message boxes.
#include "report_panel/panel_texts.h"

#include "platform/message_box.h"

#include <iterator>

namespace report_panel {

namespace {

constexpr platform::StringEntry kEntries[] = {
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
    {kTextCommandTooLong,
     "The command character string is too long. Please shorten this string.\n",
     "コマンド文字列が長すぎます。短くしてください。\n"},
    {kTextSelectCopySheet, "Select the Sheet Name to copy.", "コピーするシート名を選んでください。"},
    {kTextSelectPrintSheet, "Select the Sheet Name to print.",
     "印刷するシート名を選んでください。"},
    {kButtonFontFace, "Arial", "ＭＳ Ｐゴシック"},
    {kButtonFontSize, "8", "9"},
    {kCaptionCommandList, "Comand List", "コマンド一覧"},
    {kCaptionPanelLayout, "Command Panel Layout", "コマンドパネル配置"},
    {kHintWindowText, "This Space is View Help String", "ここにヘルプが表示されます"},
    {kCaptionSelectSheet, "Select a sheet.", "シートを選んでください。"},
    {kLabelCommand, "Command", "コマンド"},
    {kLabelGroup, "Group", "グループ"},
    {kLabelHelp, "HELP", "ヘルプ"},
    {kLabelOk, "OK", "OK"},
    {kLabelCancel, "CANCEL", "キャンセル"},
    {kMenuShowPanel, "Show command panel", "コマンドパネルを表示"},
    {kMenuHidePanel, "Hide command panel", "コマンドパネルを隠す"},
    {kMenuShowBook, "Show Book", "ブックを表示"},
    {kMenuHideBook, "Hide Book", "ブックを隠す"},
    {kMenuQuitExcel, "Quit Excel", "Excel を終了"},
    {kMenuCancel, "Cancel", "キャンセル"},
};

constexpr platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

const platform::StringTable& panelStrings() {
    return kTable;
}

std::string panelText(uint32_t id) {
    return kTable.text(id);
}

platform::UINT PanelBoxStyle(platform::UINT style) {
    const platform::UINT buttons = style & platform::MB_TYPEMASK;
    const bool takesIcon = buttons == platform::MB_OK || buttons == platform::MB_OKCANCEL ||
                           buttons == platform::MB_YESNOCANCEL || buttons == platform::MB_YESNO;
    if ((style & platform::MB_ICONMASK) == 0 && takesIcon) style |= platform::MB_ICONEXCLAMATION;
    return style;
}

int PanelMessageBox(const std::string& text, platform::UINT style) {
    return platform::MessageBox(0, text, kPanelBoxTitle, PanelBoxStyle(style));
}

int PanelMessageBoxRes(uint32_t id, platform::UINT style) {
    return PanelMessageBox(panelText(id), style);
}

}  // namespace report_panel
