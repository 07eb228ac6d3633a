// The filing upload action's texts by id.
#include "actions/filing/filing_texts.h"

#include "actions/common/action_helpers.h"
#include "actions/common/folder_chooser.h"
#include "actions/common/range_set.h"

namespace actions::filing {
namespace {

// Pairs each text id with its English and Japanese wording and hands the result out as one shared
// table. The dialog model, the folder steps and the log take their texts from it by id, so a
// wording change here reaches message boxes and log lines alike. An unqualified id is looked up in
// filing first, while actions:: names the common one; kTextCancel exists in both, which is why
// Cancel stands here twice. The reader tests compare whole English log lines, such as the path
// followed by "File open error", and so depend on these exact words.
constexpr platform::StringEntry kEntries[] = {
    {kTextSettingParameters, "Setting Parameters", "パラメータ設定"},
    {kTextReadFrom, "Read from", "読込み元"},
    {kTextFromSram, "Read filing data from KX Backup SRAM", "KXバックアップSRAMからファイリングデータを読み込む"},
    {kTextFromCard, "Read filing data from CF Card", "CFカードからファイリングデータを読み込む"},
    {kTextFromFlash, "Read filing data from KX FEPROM", "KX FEPROMからファイリングデータを読み込む"},
    {kTextSaveFolder, "Save Folder:", "保存先フォルダ:"},
    {kTextSaveName, "Save Name:", "保存名:"},
    {kTextSaveFormat, "File's Save format.", "保存するファイルの形式"},
    {kTextExcelFile, "Excel file  ( .xls )", "Excelファイル ( .xls )"},
    {kTextBinaryFile, "Binary file ( .bin )", "バイナリファイル ( .bin )"},
    {kTextReset, "Reset", "リセット"},
    {kTextCancel, "Cancel", "キャンセル"},
    {kTextHelp, "Help(&H)", "ヘルプ(&H)"},
    {kTextHelpFile, "TolFiling.hlp", "TolFiling.hlp"},
    {kTextCsvFile, "CSV file ( .csv )", "CSVファイル ( .csv )"},
    {kTextNameIncorrect, "Input file name is incorrect.", "入力されたファイル名が正しくありません。"},
    {kTextNoFormat, "File's Save format does not be selected.", "保存するファイルの形式が選択されていません。"},
    {kTextTooManyBlocks, "Block Counts exceeds 256.", "ブロック数が256を超えています。"},
    {kTextWriteDataError, "Write data error.", "データの書込みエラーです。"},
    {kTextReadDataError, "Read data error.", "データの読込みエラーです。"},
    {kTextCantOpenFile, "Can't open the file.", "ファイルを開けません。"},
    {kTextFileMissing, "The file doesn't exist.", "ファイルが存在しません。"},
    {kTextSystemError, "System error", "システムエラー"},
    {kTextKindNotSupported, "Designated data type is not supported.", "指定されたデータ型はサポートされていません。"},
    {kTextDeviceNotPrepared, "device was not prepared.", "デバイスの準備ができていません。"},
    {kTextFolderMissing, "Folder does not exist.", "フォルダが存在しません。"},
    {kTextCreateFolder, "Do you create new folder?", "新しいフォルダを作成しますか?"},
    {kTextCannotCreateFolder, "Unable to create folder.", "フォルダを作成できません。"},
    {kTextDriveIncorrect, "Drive name is incorrect.", "ドライブ名が正しくありません。"},
    {kTextPathIncorrect, "Path is incorrect.", "パスが正しくありません。"},
    {actions::kTextCancel, "Cancel", "キャンセル"},
    {actions::kTextSaveToFolder, "Save To Folder:", "保存先フォルダ:"},
    {actions::kTextOk, "OK", "OK"},
    {kTextZeroSupress, "Zero Supress", "ゼロサプレス"},
    {actions::kTextSelectFolder, "Select Folder", "フォルダの選択"},
    {actions::kTextMakeDirectoryName, "MakeDirectoryName", "作成するフォルダ名"},
    {actions::kTextMakeDirectory, "MakeDirectory", "フォルダの作成"},
    {actions::kTextEnterDirectoryName, "Enter MakeDirectoryName.", "作成するフォルダ名を入力してください。"},
    {actions::kTextFolderNameIncorrect, "Folder or Drive name is incorrect.", "フォルダ名またはドライブ名が正しくありません。"},
    {kTextSocketOpenError, "DorERID socket open error.", "DorERIDソケットのオープンエラーです。"},
    {kTextConnectionError, "Connection with target KX error.", "対象KXとの接続エラーです。"},
    {kTextFileNumberError, "Trigger file number error. (CF card: 1-8999, FEPROM 1-64)",
     "トリガのファイル番号エラーです。(CFカード: 1-8999、FEPROM 1-64)"},
    {kTextOfflineError, "KX is failed to change to OFFLINE mord.", "KXをオフラインモードに切り替えられませんでした。"},
    {kTextMemoryRequest, "Memory request cannot be made.", "メモリを要求できません。"},
    {kTextUnknownError, "Unknown error", "不明なエラー"},
    {kTextFileOpenError, "File open error", "ファイルのオープンエラー"},
    {kTextFileReadError, "File read error", "ファイルの読込みエラー"},
    {kTextNoFilingData, "Error occurred while reading the file.Or request filing data does not exist.",
     "ファイルの読込み中にエラーが発生したか、要求されたファイリングデータが存在しません。"},
};

}  // namespace

// Callers may keep the address of the returned table, as the log and StoredFolderCheck do, because
// it is the same object on each call and lives until the program ends.
const platform::StringTable& filingTexts() {
    // Built on the first call, and C++ makes that construction happen once even when threads race
    // for it. std::size takes the count from the array itself, so a new row needs no number
    // changed, and kEntries has static storage, so its rows stay valid as long as the table may
    // read them.
    static const platform::StringTable table(kEntries, std::size(kEntries));
    return table;
}

}  // namespace actions::filing
