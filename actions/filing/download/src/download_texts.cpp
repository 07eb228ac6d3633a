// The filing download action's texts by id.
#include "actions/filing_download/download_texts.h"

#include "actions/common/action_helpers.h"
#include "actions/common/folder_chooser.h"
#include "actions/common/range_set.h"

#include <iterator>

namespace actions::filing_download {
namespace {

// The folder chooser's new-folder texts (the upload action's ids).
constexpr uint32_t kTextDriveIncorrect = 332;
constexpr uint32_t kTextPathIncorrect = 333;
// These three ids are plain numbers fixed here, and each has its own entry in the table below.
// They have to stay equal to the numbers the folder chooser asks for, so a change on one side
// alone would leave it without its text.
constexpr uint32_t kTextCannotCreateFolder = 330;

// Each entry holds an id, the English text and the Japanese text. Ids with the actions:: prefix
// are the shared ones, which is why "Cancel" appears twice under two ids. Some texts are parts of
// a longer line and need their spaces: kTextCantConvert starts with one because it is logged right
// after the file name, as in "plan.xls can't convert to binary file." The file number text repeats
// the limits 8999 and 64 in both languages, so it has to change together with kMaxCardFile and
// kMaxFlashFile.
constexpr platform::StringEntry kEntries[] = {
    {kTextSettingParameters, "Setting Parameters", "パラメータ設定"},
    {kTextWriteTo, "Write to", "書込み先"},
    {kTextToSram, "KX Backup SRAM", "KXバックアップSRAM"},
    {kTextToCard, "CF Card", "CFカード"},
    {kTextToFlash, "KX FROM", "KX FROM"},
    {kTextFolder, "Save Folder:", "保存先フォルダ:"},
    {kTextFileName, "Filename:", "ファイル名:"},
    {kTextSelectFile, "Please select ( .xls) file or  ( .bin) file.",
     "( .xls)ファイルまたは( .bin)ファイルを選択してください。"},
    {kTextCantConvert, " can't convert to binary file. ", " はバイナリファイルに変換できません。"},
    {kTextCancel, "Cancel", "キャンセル"},
    {kTextHelp, "Help(&H)", "ヘルプ(&H)"},
    {kTextHelpFile, "TolFilingW.hlp", "TolFilingW.hlp"},
    {kTextOnlineTransfer, "Online Transfer", "オンライン転送"},
    {kTextOnlineNote,
     "\"Online Transfer\" can't use to KX40Z series.\r\nAnd KX system must be Q-Bundle02 or later, "
     "LinquoDriver's version must be 4.10 or later.",
     "「オンライン転送」はKX40Zシリーズでは使用できません。\r\nまたKXシステムはQ-Bundle02以降、"
     "LinquoDriverのバージョンは4.10以降が必要です。"},
    {kTextParameterError, "Parameter error", "パラメータエラー"},
    {actions::kTextWriteDataError, "Write data error.", "データの書込みエラーです。"},
    {actions::kTextReadDataError, "Read data error.", "データの読込みエラーです。"},
    {actions::kTextCantOpenFile, "Can't open the file.", "ファイルを開けません。"},
    {kTextFileMissing, "The file doesn't exist.", "ファイルが存在しません。"},
    {kTextSystemError, "System error", "システムエラー"},
    {kTextFolderNotThere, "The folder does not exist.", "フォルダが存在しません。"},
    {kTextKindNotSupported, "Designated data type is not supported.", "指定されたデータ型はサポートされていません。"},
    {kTextFolderMissing, "Folder does not exist.", "フォルダが存在しません。"},
    {kTextCreateFolder, "Do you create new folder?", "新しいフォルダを作成しますか?"},
    {kTextDataError, "Data error in the file.", "ファイルのデータにエラーがあります。"},
    {kTextCannotCreateFolder, "Unable to create folder.", "フォルダを作成できません。"},
    {kTextDriveIncorrect, "Drive name is incorrect.", "ドライブ名が正しくありません。"},
    {kTextPathIncorrect, "Path is incorrect.", "パスが正しくありません。"},
    {actions::kTextCancel, "Cancel", "キャンセル"},
    {actions::kTextSaveToFolder, "Save To Folder:", "保存先フォルダ:"},
    {actions::kTextOk, "OK", "OK"},
    {actions::kTextSelectFolder, "Select Folder", "フォルダの選択"},
    {actions::kTextMakeDirectoryName, "MakeDirectoryName", "作成するフォルダ名"},
    {actions::kTextMakeDirectory, "MakeDirectory", "フォルダの作成"},
    {actions::kTextEnterDirectoryName, "Enter MakeDirectoryName.", "作成するフォルダ名を入力してください。"},
    {actions::kTextFolderNameIncorrect, "Folder or Drive name is incorrect.", "フォルダ名またはドライブ名が正しくありません。"},
    {kTextSocketOpenError, "DorERID socket open error.", "DorERIDソケットのオープンエラーです。"},
    {kTextConnectionError, "Connection with target KX error.", "対象KXとの接続エラーです。"},
    {kTextFileNumberError, "Trigger file number error. (CF card: 1-8999, FROM 1-64)",
     "トリガのファイル番号エラーです。(CFカード: 1-8999、FROM 1-64)"},
    {kTextOfflineError, "KX is failed to change to OFFLINE mord.", "KXをオフラインモードに切り替えられませんでした。"},
    {kTextMemoryRequest, "Memory request cannot be made.", "メモリを要求できません。"},
    {kTextUnknownError, "Unknown error", "不明なエラー"},
    {kTextFileOpenError, "File open error", "ファイルのオープンエラー"},
    {kTextFileReadError, "File read error", "ファイルの読込みエラー"},
};

}  // namespace

// The table is built on the first call and the same object is returned from then on, so callers
// may keep its address, as rangeLog does.
const platform::StringTable& downloadTexts() {
    // std::size takes the count from the array, so a new entry needs no other change. The array
    // has static storage and stays valid as long as the table does.
    static const platform::StringTable table(kEntries, std::size(kEntries));
    return table;
}

}  // namespace actions::filing_download
