// The editor's texts in English and Japanese.
#include "quillon/strings.h"

#include "quillon/device_backup_strings.h"
#include "quillon/document_command_strings.h"
#include "quillon/provider_pages.h"
#include "quillon/provider_items.h"
#include "quillon/provider_wizard.h"
#include "quillon/node_link_strings.h"
#include "quillon/drawing_symbols.h"
#include "quillon/qbundle_strings.h"
#include "quillon/symbol_files.h"
#include "quillon/sram_backup_dialog.h"
#include "quillon/settings_dialog_strings.h"
#include "quillon/network_dialog.h"
#include "quillon/node_dialog.h"
#include "quillon/node_list_item.h"
#include "quillon/progress_dialog.h"
#include "quillon/symbol_dialog.h"
#include "quillon/symbol_items.h"

#include <iterator>

namespace quillon {
namespace {

// Holds the editor's texts as rows of id, English and Japanese, and serves them through one
// constant table that quillonStrings hands out. The .inc lines are pasted into this initialiser,
// so those fragments have to consist of rows ending in a comma, and their ids come from the
// headers above. Callers fill placeholders without knowing the language, so both texts of a row
// need the same ones in the same order: kStringPackTooLarge takes the actual size first and the
// limit second in both. Escapes such as \n and the closing || of a file filter are part of the
// text.
constexpr platform::StringEntry kEntries[] = {
    {kStringOleInitFailed, "OLE Initialization Failed.", "OLE の初期化に失敗しました。"},
    {kStringSocketInitFailed, "Windows socket initialization error.", "ソケットの初期化に失敗しました。"},
    {kStringFileCreateFailed, "<%s>Failed to create file.", "<%s>ファイルを作成できませんでした。"},
    {kStringNetworkEntryNode, "Network Entry Node", "ネットワーク登録ノード"},
    {kStringProviderInformation, "Provider Information", "提供情報"},
    {kStringProjectId, "Project ID", "プロジェクト ID"},
    {kStringUdpPortNumber, "UDP Port Number", "UDP ポート番号"},
#include "device_backup_strings.inc"
#include "provider_page_strings.inc"
#include "provider_dialog_strings.inc"
#include "provider_wizard_strings.inc"
#include "node_link_strings.inc"
#include "symbol_file_strings.inc"
#include "document_command_strings.inc"
#include "settings_dialog_strings.inc"
    // Nodes, the node list and the Node and Network Configuration dialogs.
    {kStringDfwFilter, "Windows Project Files(*.dfw)|*.dfw|All(*.*)|*.*||",
     "Windows プロジェクトファイル(*.dfw)|*.dfw|すべて(*.*)|*.*||"},
    {kStringFieldNodeName, "Node Name", "ノード名"},
    {kStringFieldIpAddress, "IP Address", "IP アドレス"},
    {kStringFieldPlcType, "PLC Type", "PLC タイプ"},
    {kStringFieldSubnetMask, "Sub Net Mask", "サブネットマスク"},
    {kStringFieldGateway, "Gateway", "ゲートウェイ"},
    {kStringColumnNode, "Node(Topic)", "ノード(トピック)"},
    {kStringColumnIpAddress, "IP Address", "IP アドレス"},
    {kStringColumnPlcType, "PLC Type", "PLC タイプ"},
    {kStringColumnProjectFile, "Project File foe Draftwell", "Draftwell プロジェクトファイル"},
    {kStringColumnSubnetMask, "Sub Net Mask", "サブネットマスク"},
    {kStringColumnGateway, "Gateway", "ゲートウェイ"},
    {kStringColumnSeparateLimit, "Separate Limit", "分割上限"},
    {kStringColumnStringMode, "String data mode", "文字列データモード"},
    {kStringRegisterNode, "Register Node", "ノードの登録"},
    {kStringEditNode, "Edit Node", "ノードの編集"},
    {kStringMaskMismatch, "IP address and subnet mask are not the same.\nPlease contact network administrator.",
     "IP アドレスとサブネットマスクが一致しません。\nネットワーク管理者に連絡してください。"},
    {kStringAlreadyRegistered, "The %s is already registered.", "%s は既に登録されています。"},
    {kStringModeUpdate, "Update", "更新"},
    {kStringModeAppend, "Append", "追加"},
    {kStringToAppendMode,
     "Do you wish to change from update mode to Append mode? \n (This will delete the current dialog box data)",
     "更新モードから追加モードに切り替えますか? \n (現在のダイアログボックスのデータは破棄されます)"},
    {kStringUpdateThenAppend, "The current dialog box's data will be updated, and the mode will change from Update to Append.",
     "現在のダイアログボックスのデータを更新し、モードを更新から追加に切り替えます。"},
    {kStringPasswordMismatch, "The remote password is incorrect. Please re-try.",
     "リモートパスワードが正しくありません。もう一度入力してください。"},
    {kStringAdvancedQuestion,
     "If the advanced settings are changed, data transfer may be effected. Do you wish to continue?",
     "詳細設定を変更するとデータ転送に影響する可能性があります。続行しますか?"},
    {kStringEnterInteger, "Please enter an integer.", "整数を入力してください。"},
    {kStringIntegerRange, "Please enter an integer between %d and %d.", "%d から %d までの整数を入力してください。"},
    {kStringTooManyCharacters, "Please enter no more than %d characters.", "%d 文字以内で入力してください。"},
    // Symbols, the symbol list and the Symbol dialog.
    {kStringColumnSymbol, "Symbol(Item)", "シンボル(アイテム)"},
    {kStringColumnSymbolType, "Type", "種別"},
    {kStringColumnAddress, "Address", "アドレス"},
    {kStringColumnPollingTime, "Polling Time(ms) ", "ポーリング時間(ms) "},
    {kStringGlobal, "Global", "グローバル"},
    {kStringLocal, "Local", "ローカル"},
    {kStringScreenDefinitionSymbols, "Screen Creation Definition Symbols", "画面作成定義シンボル"},
    {kStringSymbolNameField, "Symbol Name", "シンボル名"},
    {kStringAddressField, "Address", "アドレス"},
    {kStringRegisterSymbol, "Register Symbol", "シンボルの登録"},
    {kStringEditSymbol, "Edit Symbol", "シンボルの編集"},
    {kStringEntryIncorrect, "The current %s data entry is incorrect.\nPlease enter data that is within the allowable range.",
     "現在の %s の入力が正しくありません。\n許容範囲内のデータを入力してください。"},
    {kStringNoControllerType,
     "PLC type has not been selected. Use the [Menu] -> [Edit] -> [Modify Node Name] feature to select the type of "
     "PLC used. Next, register and modify all symbols.",
     "PLC タイプが選択されていません。[メニュー] -> [編集] -> [ノード名の変更] で使用する PLC タイプを選択してから、"
     "すべてのシンボルを登録・変更してください。"},
    {kStringVbaRead, "lErr = ReadDevice%s(\"%s\",\"%s\", Enter value(%s type) here,1)\n",
     "lErr = ReadDevice%s(\"%s\",\"%s\", ここに値を入力(%s 型),1)\n"},
    {kStringVbaReadString,
     "lErr = ReadDeviceVariant(\"%s\",\"%s\",Enter value(Variant type) here,Enter string length here,0)\n",
     "lErr = ReadDeviceVariant(\"%s\",\"%s\",ここに値を入力(Variant 型),ここに文字列長を入力,0)\n"},
    {kStringVcRead, "ReadDevice%s(\"%s\",\"%s\",Enter value(Receive buffer) here,1)\n",
     "ReadDevice%s(\"%s\",\"%s\",ここに値を入力(受信バッファ),1)\n"},
    {kStringVcReadString, "ReadDevice%s(\"%s\",\"%s\",Enter character Pointer, Enter string length here)\n",
     "ReadDevice%s(\"%s\",\"%s\",ここに文字ポインタを入力, ここに文字列長を入力)\n"},
    {kStringVbaWrite, "lErr = WriteDevice%s(\"%s\",\"%s\", Enter value(%s type) here,1)\n",
     "lErr = WriteDevice%s(\"%s\",\"%s\", ここに値を入力(%s 型),1)\n"},
    {kStringVbaWriteString,
     "lErr = WriteDeviceVariant(\"%s\",\"%s\", Enter value(Variant type) here, Enter string length here,0)\n",
     "lErr = WriteDeviceVariant(\"%s\",\"%s\", ここに値を入力(Variant 型), ここに文字列長を入力,0)\n"},
    {kStringVcWrite, "WriteDevice%s(\"%s\",\"%s\", Enter value(Transmitting buffer) here,1)\n",
     "WriteDevice%s(\"%s\",\"%s\", ここに値を入力(送信バッファ),1)\n"},
    {kStringVcWriteString,
     "WriteDevice%s(\"%s\",\"%s\", Enter character(Transmitting buffer) here, Enter string length here)\n",
     "WriteDevice%s(\"%s\",\"%s\", ここに文字を入力(送信バッファ), ここに文字列長を入力)\n"},
    {kStringIllegalFile, "File Name:<%s>\nIllegal File", "ファイル名:<%s>\n不正なファイルです"},
    {kStringSystemError, "System Error", "システムエラー"},
    {kStringActionList, "Action List", "アクション一覧"},
    {kStringCopiedToClipboard,
     "\nThis string was copied to the clip board.\nPlease paste and use in your application.",
     "\nこの文字列をクリップボードにコピーしました。\nアプリケーションに貼り付けてお使いください。"},
    {kStringEditorRunning, "Quillon is currently running.", "Quillon は既に起動しています。"},
    {kStringPackSizeCorrect, "Provider information is correct.\nDownload size is %d bytes.",
     "提供情報は正しいです。\nダウンロードサイズは %d バイトです。"},
    {kStringPackTooLarge, "Too Much Information(%d byte)\nPlease reduce provider information to less than %d bytes.",
     "情報が多すぎます(%d バイト)\n提供情報を %d バイト未満に減らしてください。"},
    {kStringFileAccessFailed, "File access failed .", "ファイルのアクセスに失敗しました。"},
    {kStringStartFolderChanged,
     "Even though Quillon's start up folder is currently \"%s\" , from now on the name of the Quillon start "
     "up folder is \"%s\".\nSince the program may not operate normally, we recommend that you change the "
     "Quillon folder to \"%s\".",
     "Quillon の起動フォルダは現在 \"%s\" ですが、今後 Quillon の起動フォルダ名は \"%s\" になります。\n"
     "プログラムが正常に動作しない可能性がありますので、Quillon フォルダを \"%s\" に変更することをお勧めします。"},
    {kStringLoadingProject, "Tollan is loading the network project file.\nPlease wait.",
     "Tollan がネットワークプロジェクトファイルを読み込んでいます。\nしばらくお待ちください。"},
    {kStringSavedProjectLoading, "Tollan loads the saved network project file automatically.\nPlease wait.",
     "保存したネットワークプロジェクトファイルを Tollan が自動的に読み込みます。\nしばらくお待ちください。"},
    {kStringOtherClientLoaded,
     "Tollan has loaded a network project from another application.\nQuillon automatically changes to that "
     "network project.\n ",
     "Tollan が他のアプリケーションからネットワークプロジェクトを読み込みました。\nQuillon は自動的にその"
     "ネットワークプロジェクトに切り替えます。\n "},
    {kStringHelpFile, "QuillonE.hlp", "QuillonJ.hlp"},
    {kStringBusyWithActions,
     "Unable to process while Action items are being set. Retry after Action settings are finished.",
     "アクション項目の設定中は処理できません。アクションの設定が終わってから再度実行してください。"},
    {kStringLaterVersionFile,
     "%s\nThis network project file has been created using a later version of Tollan.\nIt is possible that certain "
     "features set cannot be used in this version of Tollan. ",
     "%s\nこのネットワークプロジェクトファイルは新しいバージョンの Tollan で作成されています。\nこのバージョンの Tollan "
     "では設定した機能の一部を使用できない可能性があります。 "},
    {kStringEarlierVersionFile, "%s\nThis Network Project File has been created using an earlier version of Tollan.",
     "%s\nこのネットワークプロジェクトファイルは以前のバージョンの Tollan で作成されています。"},
    {kStringOverwriteLaterVersion,
     "%s\nThis will overwrite the network project file that has been created using a later version of Tollan.\nIt is "
     "possible that certain special feature information will be deleted. OK to continue? ",
     "%s\n新しいバージョンの Tollan で作成されたネットワークプロジェクトファイルを上書きします。\n一部の機能の情報が"
     "失われる可能性があります。続行してもよろしいですか? "},
    {kStringSetupPortwick, "Setup Portwick", "Portwick の設定"},
    {kStringAskToSave, "Save changes to %s?", "%s への変更を保存しますか?"},
    {kStringSaveIncorrectProviders,
     "This network project file cannot be transmitted because the provider information is not correct.\nDo you wish "
     "to continue to save?",
     "提供情報が正しくないため、このネットワークプロジェクトファイルは転送できません。\n保存を続けますか?"},
    {kStringServerTerminated, "Tollan was terminated.\n This will abort all data.",
     "Tollan が終了しました。\n すべてのデータを破棄します。"},
    {kStringUntitled, "Untitled", "無題"},
    {kStringIdleMessage, "Ready", "準備完了"},
    {kStringNoSuchSheet, "The designated Provider Sheet is not registered.", "指定された提供シートは登録されていません。"},
    // Actions and their modules.
    {kStringColumnAction, "Action", "アクション"},
    {kStringColumnActionContents, "Action Contents", "アクション内容"},
    {kStringColumnParameter, "Parameter", "パラメータ"},
    {kStringColumnAttribute, "Attribute", "属性"},
    {kStringActionNameField, "Action Name", "アクション名"},
    {kStringColumnDataType, "Data Type", "データ型"},
    {kStringFirstDataKind + 0, "Bit", "ビット"},
    {kStringFirstDataKind + 1, "16 Bit(Signed)", "16ビット(符号付)"},
    {kStringFirstDataKind + 2, "16 Bit(Unsigned)", "16ビット(符号なし)"},
    {kStringFirstDataKind + 3, "16 Bit(HEX)", "16ビット(HEX)"},
    {kStringFirstDataKind + 4, "16 Bit(BCD)", "16ビット(BCD)"},
    {kStringFirstDataKind + 5, "32 Bit(Signed)", "32ビット(符号付)"},
    {kStringFirstDataKind + 6, "32 Bit(Unsigned)", "32ビット(符号なし)"},
    {kStringFirstDataKind + 7, "32 Bit(HEX)", "32ビット(HEX)"},
    {kStringFirstDataKind + 8, "32 Bit(BCD)", "32ビット(BCD)"},
    {kStringFirstDataKind + 9, "Float", "実数"},
    {kStringFirstDataKind + 10, "Double", "倍精度実数"},
    {kStringFirstDataKind + 11, "String", "文字列"},
    {kStringConfirmDelete, "%s\nDo you wish to delete ?", "%s\n削除しますか?"},
    {kStringChooseActionContents, "Please choose the Action Contents", "アクション内容を選択してください"},
    {kStringContentsNotRegistered,
     "'%s' contents may not be correctly registered. When registering contents, click on [Yes]. Please designate a "
     "contents file",
     "'%s' の内容が正しく登録されていない可能性があります。内容を登録する場合は [はい] をクリックし、内容ファイルを指定して"
     "ください"},
    {kStringModuleRegistered, "'%s ' was successfully registered.", "'%s ' を登録しました。"},
    {kStringEditActionCaption, "Edit Action", "アクション編集"},
    {kStringRegisterActionCaption, "Register Action", "アクション登録"},
    {kStringActionSetupDeleted, "In order to exit Quillon now, the current Action setup will be deleted.",
     "Quillon を終了するため、設定中のアクションは破棄されます。"},
    {kStringAttributeRead, "Read", "読込"},
    {kStringAttributeWrite, "Write", "書込"},
    {kStringAttributeReadWrite, "Read/Write", "読込/書込"},
    {kStringModuleTextRead, "%s (Read)", "%s (読込)"},
    {kStringModuleTextWrite, "%s (Write)", "%s (書込)"},
    {kStringModuleTextReadWrite, "%s (Read/Write)", "%s (読込/書込)"},
    {kStringActionDialogTitle, "New Action Registration", "新規アクション登録"},
    {kStringActionDialogPrompt, "To register an action, please select the desired contents.",
     "アクションを登録するには、目的の内容を選択してください。"},
    {kStringActionDialogNote,
     "Note: An Action is an operation which specifies the sending and receiving of data, or the timing of a device's "
     "Read/Write.",
     "注: アクションとは、データの送受信やデバイスの読込/書込のタイミングを指定する操作です。"},
    {kStringActionRegistrationButton, "Action Registration", "アクション登録"},
    {kStringParameterButton, "Parameter", "パラメータ"},
    {kStringCancelButton, "Cancel", "キャンセル"},
    {kStringModuleFileFilter, "Action Content(*.so *)", "アクション内容(*.so *)"},
    {kStringAllFilesFilter, "All Files(*)", "すべてのファイル(*)"},
};

// The count covers the rows of the pasted fragments too, so rows can be added there or above
// without touching this line. The data type names have their ids computed from
// kStringFirstDataKind, with offsets 0 for "Bit" to 11 for "String". Those twelve numbers have to
// stay free of other ids, and inserting a name in the middle would shift the text behind the later
// offsets. kStringHelpFile is looked up like a text but holds a file name, so changing the
// language also changes the help file.
constexpr platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

// Returns a reference to a constant that is built at compile time. It can therefore be called from
// static initialisers, needs no lock, and the reference stays valid for the whole run. Message
// boxes take this table together with an id, while captions and labels call text on it directly.
// Dialogs that store such a text, as the Symbol dialog does with its caption, keep the wording
// they got at that moment.
const platform::StringTable& quillonStrings() {
    return kTable;
}

}  // namespace quillon
