// The texts of the database engine and its status windows in English and Japanese.
#include "dbengine/strings.h"

#include <iterator>

namespace dbengine {
namespace {

// Holds the engine's user-visible texts as constant entries of a number, the English text and the
// Japanese text, and gives them out as one table through dbengineStrings. The number identifies an
// entry, so the same words may appear twice, as in 25004 and 25033. Where a text contains %s, both
// languages must keep the same placeholders, since one argument list has to fit either of them.
// The bars in 25013 separate the parts of a file filter and have to survive translation, as do the
// & marks that set menu keys.
constexpr platform::StringEntry kEntries[] = {
    {283, "Unable to read Save File (%s) settings.", "保存ファイル(%s)の設定を読み込めません。"},
    {25001, "Data Sampling Status", "データ収集状況"},
    {25004, "Detail", "詳細"},
    {25007, "Database Name", "データベース名"},
    {25008, "Access Count", "アクセス数"},
    {25009, "Scan Time", "スキャンタイム"},
    {25010, "Overrun Count", "オーバーラン回数"},
    {25011, "Status", "状態"},
    {25012, "Directory", "フォルダ"},
    {25013, "Tollan DataBase File (*.#DB)|*.#DB||All Files(*.*)|*.*||",
     "Tollan データベースファイル (*.#DB)|*.#DB||すべてのファイル(*.*)|*.*||"},
    {25014, "Stop", "停止"},
    {25015, "Deleting...", "削除中..."},
    {25016, "Polling...", "ポーリング中..."},
    {25017, "Sampling...", "収集中..."},
    {25018, "General", "全般"},
    {25019, "Data save not performed.", "データは保存されていません。"},
    {25020, "Handle", "ハンドル"},
    {25021, "Window Name", "ウィンドウ名"},
    {25022, "Normal", "正常"},
    {25023, "Abnormal", "異常"},
    {25024, "Window Handle", "ウィンドウハンドル"},
    {25026, "Open Data Base File(&N)", "データベースファイルを開く(&N)"},
    {25027, "Exit(&X)", "終了(&X)"},
    {25029, "Always Top", "常に手前に表示"},
    {25030, "Polling start", "ポーリング開始"},
    {25031, "Polling stop", "ポーリング停止"},
    {25032, "Close", "閉じる"},
    {25033, "Detail", "詳細"},
    {25034, "Property", "プロパティ"},
    {25035, "Wizard", "ウィザード"},
    {25037, "No data sampling schedule.", "データ収集の予定はありません。"},
    {25038, "Warning", "警告"},
    {25039, "(%s) file is full. Unable to save polling data. Data save is cancelled.",
     "(%s) ファイルが一杯です。ポーリングデータを保存できません。データの保存を中止しました。"},
    {25040,
     "The designated database is currently being used by another application and cannot be "
     "closed.",
     "指定されたデータベースは他のアプリケーションが使用中のため閉じられません。"},
    {25041,
     "The provide data name(%s) designated for the database sampling method is not sprcified in "
     "the currentry loaded network project.\n(please save the network project and re-load it.)",
     "データベースの収集方法に指定された提供データ名(%s)は、現在読み込まれているネットワーク"
     "プロジェクトにありません。\n(ネットワークプロジェクトを保存して読み込み直してください。)"},
    {25042, "Old data will be overwritten, instead of newest data. Data save was cancelled.",
     "最新のデータではなく古いデータを書き込もうとしました。データの保存を中止しました。"},
    {25043, "Database(%s) is polling. OK to delete database ?",
     "データベース(%s)はポーリング中です。データベースを閉じてもよろしいですか?"},
    {25044, "Unable to write to (%s) database file. Save process is stopped.",
     "データベースファイル(%s)に書き込めません。保存処理を停止しました。"},
    {25045, "TallyScope has locked the database - polling cannot be started.",
     "TallyScope がデータベースをロックしているため、ポーリングを開始できません。"},
    {25046, "cannot access Database(%s) - polling cannot be started.",
     "データベース(%s)にアクセスできないため、ポーリングを開始できません。"},
};

// The count comes from the array itself, so a new entry is included without a second edit. Being
// constexpr, the table is ready before any run-time initialisation of other globals.
constexpr platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

// Returns a reference to the single static table, so callers may keep it for the life of the
// program and have nothing to release.
const platform::StringTable& dbengineStrings() {
    return kTable;
}

}  // namespace dbengine
