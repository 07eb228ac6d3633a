// The database write module's texts by id.
#include "actions/database/db_texts.h"

#include "actions/common/action_helpers.h"
#include "actions/database/detail_page.h"

namespace actions::database {
namespace {

constexpr platform::StringEntry kEntries[] = {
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

constexpr platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

const platform::StringTable& dbTexts() {
    return kTable;
}

std::string dbText(uint32_t id) {
    return kTable.text(id);
}

}  // namespace actions::database
