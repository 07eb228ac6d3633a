// The database read module's texts by id.
#include "actions/database/read/read_texts.h"

namespace actions::database::read {
namespace {

// Finds a text by id in two steps: the module's own table first, then, for the ids it shares with
// the write module, that module's texts. The settings pages get the same lookup through
// readPageModule, together with the ids of the missing-folder question and the help name.
constexpr uint32_t kFirstOwnId = 216;
constexpr uint32_t kFirstSharedAgain = 500;

constexpr platform::StringEntry kEntries[] = {
    {kTextPageCaption, "Download from the database", "データベースからのダウンロード"},
    {kTextNoData, "There are no designated applicable data", "該当するデータがありません"},
    {kTextNoServerHandle, "A handle acquisition error from Tollan", "Tollanからのハンドル取得エラー"},
    {kTextFolderMissing, "Folder does not exist.", "フォルダが存在しません。"},
    {kTextCreateFolder, "Do you create new folder?", "新しいフォルダを作成しますか?"},
    {kTextFieldDataIncorrect, "Data in the field is incorrect.", "フィールドのデータが正しくありません。"},
    {kTextConnectionTimeRange, "Enter an integer from 1 to 2147483647 for the Server Connection Time",
     "サーバー接続時間には1から2147483647までの整数を入力してください"},
    {kTextRetryCountRange, "Enter an integer from 0 to 32 for the Retry Count",
     "リトライ回数には0から32までの整数を入力してください"},
    {kTextDisconnectTimeRange, "Enter an integer from 1 to 1440 for the Disconect Time",
     "切断時間には1から1440までの整数を入力してください"},
    {kTextDeviceWriteFailed, "Failed to write to device", "デバイスへの書き込みに失敗しました"},
    {kTextTableNameQuote, "A table name cannot contain \".", "テーブル名に\"は使用できません。"},
};

constexpr platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

const platform::StringTable& readTexts() {
    return kTable;
}

std::string readText(uint32_t id) {
    // The own table goes first so that its entries win over the write module's under the same id,
    // as with the page caption.
    if (const char* own = kTable.find(id)) return own;
    // The buttons' and the folder chooser's texts from 500 on are the write module's too.
    return id < kFirstOwnId || id >= kFirstSharedAgain ? dbText(id) : std::string();
}

PageModule readPageModule() {
    return PageModule{&readText, &dbTexts(), kTextFolderMissing, kTextCreateFolder, "TolDbr"};
}

}  // namespace actions::database::read
