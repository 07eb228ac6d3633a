// The texts of ChartKit in English and Japanese: the gathering settings' texts, the field
// checks' messages and the result codes the library returns.
#include "chartkit/strings.h"

#include <iterator>

namespace chartkit {
namespace {

// Each entry holds an id, the English text and the Japanese text. Callers refer to the number, so
// changing one breaks its users. Placeholders must agree in type and order across both languages:
// given 5, "Minute" and "3 count", entry 221 reads "5 Minute repeat 3 count", and its Japanese
// text takes the same three arguments in the same order. In file filters the bars separate
// descriptions from patterns and a double bar ends the list, so they must survive translation. Ids
// are not ascending (222 follows 270), so their order must not be relied on.
constexpr platform::StringEntry kEntries[] = {
    {204, "Upper Edge", "立ち上がり"},
    {205, "Lower Edge", "立ち下がり"},
    {206, "Rewrite", "値の変化"},
    {207, "Status ON", "ON の間"},
    {208, "Status OFF", "OFF の間"},
    {210, "Sun.", "日"},
    {211, "Mon.", "月"},
    {212, "Tue.", "火"},
    {213, "Wed.", "水"},
    {214, "Thu.", "木"},
    {215, "Fri.", "金"},
    {216, "Sat.", "土"},
    {218, "%d/%d/%d", "%d/%d/%d"},
    {219, "%dday every month", "毎月%d日"},
    {220, "%d count", "%d回"},
    {221, "%d %s repeat %s", "%d%s間隔で%s"},
    {223, "Hour", "時間"},
    {224, "Minute", "分"},
    {225, "Second", "秒"},
    {236, "Sampling %s, %s, %s", "%s %s %s に収集"},
    {237, "Sampling %s, %s, %s", "%s %s %s で収集"},
    {238, "Sampling %s(Provide Sheet)", "%s(提供シート)受信時に収集"},
    {243, "End of the month", "毎月末日"},
    {270, "Normally, save data every %d seconds", "常時 %d 秒ごとに保存"},
    {222, "Tollan DataBase File (*.#DB)|*.#DB|All Files(*.*)|*.*||",
     "Tollan データベース ファイル (*.#DB)|*.#DB|すべてのファイル(*.*)|*.*||"},
    {268,
     "Perform data polling settings. \n In order to save data, a specific Save File is needed. \n "
     "First, designate that file name. \n Then, designate the data polling method when the Data "
     "Polling Method dialog box appears.",
     "データ収集の設定を行います。\n データを保存するには保存ファイルが必要です。\n "
     "まず、そのファイル名を指定してください。\n 次に表示される収集方法ダイアログで収集方法を指定"
     "してください。"},
    {284, "Unable to access Save File (%s).", "保存ファイル (%s) にアクセスできません。"},
    {287,
     "Unable to open designated data polling Save File. Either create a new Save File, or change "
     "the designated name to another existing Save File.",
     "指定された収集保存ファイルを開けません。新しい保存ファイルを作成するか、既存の別の保存ファイル"
     "に指定を変更してください。"},
    {288, "(Standard)", "(標準)"},
    {289, "(Comp)", "(比較)"},
    {291, "Failed to read current value\n%d (%s)", "現在値の読み込みに失敗しました\n%d (%s)"},
    {318, "The number of data entries must be from 1 to %d.",
     "データ数は 1 から %d の範囲で入力してください。"},
    {319, "%s must be %s or greater.", "%sは%s以上にしてください。"},
    {3180, "Reading...", "読み込み中..."},
    {3181, "Error %d", "エラー %d"},
    {3182, "Cancel....", "キャンセル中...."},
    {3183, "Cancel", "キャンセル"},
    {9461, "Input value error. Please enter correct value.",
     "入力値が正しくありません。正しい値を入力してください。"},
    {9564, "A non-numeric character has been used.", "数値以外の文字が使われています。"},
    {9565, "Too many characters.", "文字数が多すぎます。"},
    {9569, "Unable to open file.", "ファイルを開けません。"},
    {9570, "Unable to read file.", "ファイルを読み込めません。"},
    {9571, "Unable to write file.", "ファイルに書き込めません。"},
    {9572, "File structure is incorrect (no tags)",
     "ファイル構造が正しくありません（タグがありません）"},
    {9573, "File structure is incorrect (no compeletion tag)",
     "ファイル構造が正しくありません（終了タグがありません）"},
    {9574, "File structure is incorrect (found unplanned end tag)",
     "ファイル構造が正しくありません（予期しない終了タグがあります）"},
    {9575, "File structure is incorrect (signature does not match)",
     "ファイル構造が正しくありません（シグネチャが一致しません）"},
    {9576, "File structure is incorrect (contains unsupported parameter)",
     "ファイル構造が正しくありません（サポートされていないパラメータがあります）"},
    {9577, "File structure is incorrect (reached file end)",
     "ファイル構造が正しくありません（ファイルの終わりに達しました）"},
    {9578, "File structure is incorrect", "ファイル構造が正しくありません"},
    {9581, "Database name is not designated.", "データベース名が指定されていません。"},
    {9582, "Unable to access database.", "データベースにアクセスできません。"},
    {25067, "Current Value", "現在値"},
    {25078, "Current changes not yet saved. OK to save View changes?",
     "変更が保存されていません。ビューの変更を保存しますか?"},
    {25079, "Do you want to replace View?", "ビューを上書きしますか?"},
    {25080,
     "Data is now being polled. To stop data polling, use the \"Data Sampling Status\" screen.",
     "データ収集中です。収集を止めるには「データ収集状況」画面を使ってください。"},
    {25170, "Screen reflesh", "画面更新"},
    {25171, "One time data polling and save", "1 回収集して保存"},
    {25172, "Continuous data polling and save.", "連続して収集し保存します。"},
    {25173, "Cancelled data saving.", "データの保存を中止しました。"},
    {25199,
     "Program cannot quit due to data edit dialog being open. Please close the edit dialog box.",
     "データ編集ダイアログが開いているため終了できません。編集ダイアログを閉じてください。"},
    // Graph frame window: menu 3031, its commands, save and export messages.
    {256, "TallyScope file(*.#TS)|*.#TS|All files(*.*)|*.*||",
     "TallyScope ファイル(*.#TS)|*.#TS|すべてのファイル(*.*)|*.*||"},
    {257, "Failed to save data for TallyScope (%d)", "TallyScope のデータ保存に失敗しました (%d)"},
    {302, "No database designation - unable to start processing.",
     "データベースが指定されていないため、処理を開始できません。"},
    {310, "Following error occurred during export and processing was stopped.\n\n",
     "エクスポート中に次のエラーが発生したため、処理を中止しました。\n\n"},
    {315,
     "Due to the Ring Buffer, the designated database for exporting data cannot be used until the "
     "database's data save feature is completed. Pause the data save feature and then export your "
     "\n  data again.",
     "リングバッファのため、データ保存が終わるまでエクスポート先のデータベースは使えません。"
     "データ保存を一時停止してから、\n  もう一度エクスポートしてください。"},
    {316, "Failed to access the database. Processing is stopped.\nPerform Data Export again.",
     "データベースにアクセスできません。処理を中止しました。\nもう一度データ エクスポートを実行してください。"},
    {3022, "Option", "オプション"},
    {3023, "Data Edit", "データ編集"},
    {3024, "Sampling", "収集"},
    {3031, "File(&F)", "ファイル(&F)"},
    {32771, "Data Export", "データ エクスポート"},
    {32774, "Save(&S)", "上書き保存(&S)"},
    {32775, "Save as(&A)...", "名前を付けて保存(&A)..."},
    {32776, "Print", "印刷"},
    {32777, "Page setup(&P)", "ページ設定(&P)"},
    {32778, "Copy to Clipboard", "クリップボードにコピー"},
    {32779, "Exit(&X)", "終了(&X)"},
    {32780, "Preview", "印刷プレビュー"},
    // Printing and its preview window 25057.
    {3164, "Print", "印刷"},
    {3165, "Page Setup", "ページ設定"},
    {3166, "Close", "閉じる"},
    {25057, "Preview", "印刷プレビュー"},
    {25221, "System error(Code : %d)", "システム エラー(コード : %d)"},
    {25222,
     "Before you can print, you need to install a printer.\nTo do this, click Start, point to "
     "Settings, click Printers, and then double-click Add Printer.",
     "印刷するには、プリンタをインストールする必要があります。\nプリンタを追加してから、もう一度実行してください。"},
    {25223, "Print job cannot start due to either insufficient memory or designated port is disabled.",
     "メモリが不足しているか、指定されたポートが無効なため、印刷ジョブを開始できません。"},
    {25224, "Clipboard error.", "クリップボード エラー。"},
    // Help-pane host 25055 and sheet 25065.
    {6001, "Help", "ヘルプ"},
    {6005, "< Back", "< 戻る"},
    {6006, "Next >", "次へ >"},
    {6007, "Apply", "適用"},
    {6008, "Cancel", "キャンセル"},
    {6009, "OK", "OK"},
    {25055, "Wizard", "ウィザード"},
    {25065, "Wizard", "ウィザード"},
    // Record search dialog 3324.
    {3211, "The First Record", "最初のレコード"},
    {3212, "The Last Record", "最後のレコード"},
    {3213, "Find Date", "検索日時"},
    {3324, "Search", "検索"},
    {25197, "Designated time is outside of allowed range. Re-enter time value.",
     "指定された時刻は範囲外です。時刻を入力し直してください。"},
    {32789, "Show/Hide Time Bar", "タイムバーの表示/非表示"},
};

// The length comes from the array itself, so an entry added above is counted without another edit.
// Being constexpr, the table is ready before any code runs, and static objects in other places can
// use it during their own initialisation. The entries also have static storage, so they last as
// long as the table that is built on them.
constexpr platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

// The single way to reach the table, which is otherwise local to this source. Every call returns
// the same constant object, valid for the whole run, so callers may keep the reference and must
// not free it. Some callers look up one text by id, as the schedule pages do for their refusals
// and the screen for its window title; the message box for a failed opening takes the whole table
// together with an id.
const platform::StringTable& chartkitStrings() {
    return kTable;
}

}  // namespace chartkit
