// The database write module's texts by id.
#include "actions/database/db_texts.h"

#include "actions/common/action_helpers.h"
#include "actions/common/folder_chooser.h"
#include "actions/database/detail_page.h"

namespace actions::database {
namespace {

// Holds the wording shown or logged by the database write module, each id paired with its English
// and Japanese text. Callers reach it through dbText for a single text or dbTexts for the whole
// table. Ids from the shared actions namespace, such as those of the folder chooser, sit beside
// the module's own, so the two sets of numbers must not overlap. Some entries carry more than
// plain words: "(&H)" makes H the access key of the Help button, and the range messages state
// limits as fixed text, which has to be kept in step with the checks they describe.
constexpr platform::StringEntry kEntries[] = {
    {kTextPageCaption, "Upload to the database", "データベースへのアップロード"},
    {kTextDatabaseInformation, "Database information", "データベース情報"},
    {kTextFileDesignation, "File designation", "ファイル指定"},
    {kTextLoginName, "Login name:", "ログイン名:"},
    {kTextPassword, "Password:", "パスワード:"},
    {kTextServerName, "Server name:", "サーバー名:"},
    {kTextDirectAccess, "It accesses a database directly(EXCEL)", "データベースに直接アクセスする(EXCEL)"},
    {kTextIndirectAccess, "Indirect accesses a database(ACCESS)", "データベースに間接アクセスする(ACCESS)"},
    {kTextDetailsCaption, "A setup of details", "詳細設定"},
    {kTextAutomaticFields, "Automatic establishment", "自動設定"},
    {kTextNodeName, "Node name:", "ノード名:"},
    {kTextTime, "Time:", "時刻:"},
    {kTextServerSetup, "A setup of a server", "サーバー設定"},
    {kTextConnectionTime, "Server connection time:", "サーバー接続時間:"},
    {kTextRetryCount, "Retry number of times:", "リトライ回数:"},
    {kTextDriverName, "Driver name:", "ドライバ名:"},
    {kTextContinuousConnection, "Normally connected to server", "サーバーに常時接続する"},
    {kTextDisconnectTime, "Disconnect Time:", "切断時間:"},
    {kTextSeconds, "Sec.", "秒"},
    {kTextMinutes, "Min.", "分"},
    {kTextUseDisconnectTime,
     "If connection request is not received within standard time period, connection is terminated.",
     "一定時間内に接続要求がない場合は、接続を切断します。"},
    {actions::kTextDeviceNotReady, "Device was not prepared.", "デバイスの準備ができていません。"},
    {kTextFolderMissing, "Folder does not exist.", "フォルダが存在しません。"},
    {kTextCreateFolder, "Do you create new folder?", "新しいフォルダを作成しますか?"},
    {kTextNoTableChosen, "No file is designated", "ファイルが指定されていません"},
    {kTextNoServerName, "No Server Name is designated", "サーバー名が指定されていません"},
    {kTextParamOk, "OK", "OK"},
    {kTextParamCancel, "Cancel", "キャンセル"},
    {kTextHelp, "Help(&H)", "ヘルプ(&H)"},
    {kTextDetails, "Details", "詳細"},
    {kTextDetailOk, "OK", "OK"},
    {kTextDetailCancel, "Cancel", "キャンセル"},
    // The folder chooser's texts.
    {actions::kTextDriveIncorrect, "Drive name is incorrect.", "ドライブ名が正しくありません。"},
    {actions::kTextPathIncorrect, "Path is incorrect.", "パスが正しくありません。"},
    {actions::kTextSaveToFolder, "Save To Folder:", "保存先フォルダ:"},
    {actions::kTextOk, "OK", "OK"},
    {actions::kTextSelectFolder, "Select Folder", "フォルダの選択"},
    {actions::kTextMakeDirectoryName, "MakeDirectoryName", "作成するフォルダ名"},
    {actions::kTextMakeDirectory, "MakeDirectory", "フォルダの作成"},
    {actions::kTextEnterDirectoryName, "Enter MakeDirectoryName.", "作成するフォルダ名を入力してください。"},
    {kTextFileNotFound, "A designated file isn't found", "指定されたファイルが見つかりません"},
    {kTextSheetNotFound, "A designated seat isn't found", "指定されたシートが見つかりません"},
    {kTextTableNotFound, "A designated table isn't found", "指定されたテーブルが見つかりません"},
    {kTextParameterError, "Parameter error", "パラメータエラー"},
    {kTextAuthenticationFailed, "It failed in the authentication", "認証に失敗しました"},
    {kTextBadDataKind, "A data type is injustice", "データ型が不正です"},
    {kTextDatabaseNotFound, "A database isn't found", "データベースが見つかりません"},
    {kTextFieldNotFound, "A designated field isn't found", "指定されたフィールドが見つかりません"},
    {kTextNoServerHandle, "A handle acquisition error from Tollan", "Tollanからのハンドル取得エラー"},
    {kTextDeviceReadError, "Device reading error", "デバイス読み込みエラー"},
    {kTextConnectionTimeRange, "Enter an integer from 1 to 2147483647 for the Server Connection Time",
     "サーバー接続時間には1から2147483647までの整数を入力してください"},
    {kTextRetryCountRange, "Enter an integer from 0 to 32 for the Retry Count",
     "リトライ回数には0から32までの整数を入力してください"},
    {kTextDisconnectTimeRange, "Enter an integer from 1 to 1440 for the Disconect Time.",
     "切断時間には1から1440までの整数を入力してください。"},
    {kTextNodeFieldMissing, "Field to write node name is not designated",
     "ノード名を書き込むフィールドが指定されていません"},
    {kTextTimeFieldMissing, "Field to write time is not designated", "時刻を書き込むフィールドが指定されていません"},
    {kTextFolderNameIncorrect, "Folder or Drive name is incorrect.",
     "フォルダ名またはドライブ名が正しくありません。"},
};

// The row count is taken from the array, so a new entry needs no other change here. Both the array
// and the table are constants with static storage, which makes them usable from any call without
// setup and lets the table refer to the rows for the whole run.
constexpr platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

// Gives access to the table itself, for code that takes a StringTable rather than one text. The
// reference stays valid for the life of the program, so a caller may keep it.
const platform::StringTable& dbTexts() {
    return kTable;
}

// Returns a string of its own, so callers can add to it without touching the table.
// ConnectionTable does this for a failed open: with the key "sales", the English text becomes "A
// database isn't found( sales )". The language is not a parameter here; the choice is left to the
// table's text call.
std::string dbText(uint32_t id) {
    return kTable.text(id);
}

}  // namespace actions::database
